// A program whose assertion stop is built as in the fuzz builds: it stops at once on a
// failed check, which the tests expect to end by abort.

#include "Base/Os/Linux/Exe/ExeAssert.h"

static void CheckValue(int value) {
    ASSERT(value == 7);
}

int main(int argc, char**) {
    CheckValue(argc);
    return 0;
}
