#pragma once
// The program's command-line switches, parsed once early in start-up into three tables by
// id: flags, strings and numbers. Ids no switch names keep 0 or the empty string.

#include <stdint.h>

enum : uint32_t {
    PARAM_FLAG_FIRST = 0,
    PARAM_AUTOLOGIN = 1,
    PARAM_BMP = 2,
    PARAM_DIAG = 4,
    PARAM_DSOUND = 5,
    PARAM_IMAGE = 6,
    PARAM_NATIVELOGIN = 8,  // the native platform log-in, with or without a platform link
    PARAM_NOFQDN = 9,
    PARAM_FQDN = 10,
    PARAM_LODFULL = 14,
    PARAM_LOG = 15,
    PARAM_MUTE = 18,
    PARAM_NOPATCHUI = 21,
    PARAM_NOSHADERS = 22,
    PARAM_NOSOUND = 23,
    PARAM_NOUI = 24,
    PARAM_OLDFOV = 25,
    PARAM_FMOD = 26,
    PARAM_PERF = 27,
    PARAM_MCE = 29,
    PARAM_REPAIR = 30,
    PARAM_RESETMAP = 31,
    PARAM_SNDASIO = 32,
    PARAM_SNDFASTBUF = 33,
    PARAM_SNDWINMM = 34,
    PARAM_UNINSTALL = 37,
    PARAM_UPDATE = 38,
    PARAM_WINDOWED = 40,
    PARAM_PREFRESETLOCAL = 41,
    PARAM_EXIT = 42,
    PARAM_UISIZENORMAL = 43,

    PARAM_STRING_FIRST = 44,
    PARAM_AUTHSRV = 45,  // "host[:port]"
    PARAM_CHARACTER = 46,
    PARAM_EMAIL = 47,
    PARAM_MAP = 48,
    PARAM_MOCK = 49,
    PARAM_PASSWORD = 51,
    PARAM_PORTALDLL = 54,
    PARAM_PORTAL = 55,

    PARAM_VALUE_FIRST = 57,
    PARAM_PORT = 57,
    PARAM_FPS = 59,
    PARAM_STRESS = 61,
    PARAM_SAI = 62,
};

constexpr unsigned PARAM_FLAGS = 44;
constexpr unsigned PARAM_STRINGS = 13;
constexpr unsigned PARAM_VALUES = 6;
constexpr unsigned PARAM_STRING_CHARS = 260;

// Parses the process's arguments with the switch table; later calls do nothing. Bad input
// is logged as errors. The password, with any unquoted words after it, is first overwritten in
// the process's argument memory and is never passed on to a relaunch of the program; no error
// line shows it.
void ParamParse();

uint32_t ParamGetFlag(uint32_t flag);
const char16_t* ParamGetString(uint32_t string);  // never null
uint32_t ParamGetValue(uint32_t value);

// False for an id outside the kind's range. Strings are cut to PARAM_STRING_CHARS - 1 units.
bool ParamSetFlag(uint32_t flag, uint32_t value);
bool ParamSetValue(uint32_t value, uint32_t number);
bool ParamSetString(uint32_t string, const char16_t* text);

// Back to the state before the first parse (for tests of start-up paths).
void ParamReset();
