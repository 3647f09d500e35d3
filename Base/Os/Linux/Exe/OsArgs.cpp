#include "Base/Os/Linux/Exe/OsArgs.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/StrConv.h"

#include <string.h>

static int s_argc;
static char** s_argv;
static TArray<uint8_t> s_omitted;  // one byte per argument once anything is omitted

// glibc calls the functions of the program's .init_array with main's own arguments, so the
// vector is known before any constructor or main runs, whoever links the module.
static void OsArgsCapture(int argc, char** argv, char**) {
    s_argc = argc;
    s_argv = argv;
}
__attribute__((section(".init_array"), used)) static void (*s_capture)(int, char**, char**) = OsArgsCapture;

void OsArgsSet(int argc, char** argv) {
    s_argc = argv ? argc : 0;
    s_argv = argv;
    s_omitted.Clear();
}

char** OsArgsGetVector(int* argc) {
    *argc = s_argc;
    return s_argv;
}

unsigned OsArgsCount() {
    // Someone may have shortened the vector in place (as test frameworks do); its end is a null.
    unsigned count = 0;
    while ((int)count < s_argc && s_argv[count])
        ++count;
    return count;
}

const char* OsArgsGet(unsigned index) {
    ASSERT(index < OsArgsCount());
    return s_argv[index];
}

void OsArgsWipe(unsigned index, unsigned unitOffset, unsigned units) {
    ASSERT(index < OsArgsCount());
    char* arg = s_argv[index];
    size_t avail = strlen(arg);
    unsigned unit = 0;
    for (size_t i = 0; i < avail && unit < unitOffset + units;) {
        size_t used;
        char16_t encoded[2];
        unsigned n = StrUtf16EncodeChar(StrUtf8NextChar(arg + i, avail - i, &used), encoded);
        if (unit >= unitOffset)
            memset(arg + i, '*', used);
        unit += n;
        i += used;
    }
}

void OsArgsOmit(unsigned index) {
    unsigned count = OsArgsCount();
    ASSERT(index < count);
    if (s_omitted.Count() < count)
        s_omitted.SetCountZero(count);
    s_omitted[index] = 1;
}

void OsArgsGetRelaunch(TArray<const char*>* args) {
    unsigned count = OsArgsCount();
    for (unsigned i = 1; i < count; ++i)
        if (i >= s_omitted.Count() || !s_omitted[i])
            args->Add(s_argv[i]);
}
