#include "Client/Main/Main.h"

int main(int argc, char** argv) {
    return ProgramMain(argc, argv);
}
