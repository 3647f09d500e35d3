#include "Client/Param/Param.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Cmd.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

#define arrsize(a) (sizeof(a) / sizeof((a)[0]))

static uint32_t s_flags[PARAM_FLAGS];
static char16_t s_strings[PARAM_STRINGS][PARAM_STRING_CHARS];
static uint32_t s_values[PARAM_VALUES];
static bool s_parsed;

static const CmdArgDef s_switches[] = {
    {CMD_TYPE_STRING, u"authsrv", PARAM_AUTHSRV},
    {CMD_TYPE_FLAG, u"autologin", PARAM_AUTOLOGIN},
    {CMD_TYPE_FLAG, u"bmp", PARAM_BMP},
    {CMD_TYPE_STRING, u"character", PARAM_CHARACTER},
    {CMD_TYPE_FLAG, u"diag", PARAM_DIAG},
    {CMD_TYPE_FLAG, u"dsound", PARAM_DSOUND},
    {CMD_TYPE_STRING, u"email", PARAM_EMAIL},
    {CMD_TYPE_FLAG, u"exit", PARAM_EXIT},
    {CMD_TYPE_UNSIGNED, u"fps", PARAM_FPS},
    {CMD_TYPE_FLAG, u"fqdn", PARAM_FQDN},
    {CMD_TYPE_FLAG, u"lodfull", PARAM_LODFULL},
    {CMD_TYPE_FLAG, u"image", PARAM_IMAGE},
    {CMD_TYPE_FLAG, u"log", PARAM_LOG},
    {CMD_TYPE_STRING, u"map", PARAM_MAP},
    {CMD_TYPE_FLAG, u"mce", PARAM_MCE},
    {CMD_TYPE_STRING, u"mock", PARAM_MOCK},
    {CMD_TYPE_FLAG, u"mute", PARAM_MUTE},
    {CMD_TYPE_FLAG, u"nativelogin", PARAM_NATIVELOGIN},
    {CMD_TYPE_FLAG, u"nofqdn", PARAM_NOFQDN},
    {CMD_TYPE_FLAG, u"nopatchui", PARAM_NOPATCHUI},
    {CMD_TYPE_FLAG, u"noshaders", PARAM_NOSHADERS},
    {CMD_TYPE_FLAG, u"nosound", PARAM_NOSOUND},
    {CMD_TYPE_FLAG, u"noui", PARAM_NOUI},
    {CMD_TYPE_FLAG, u"oldfov", PARAM_OLDFOV},
    {CMD_TYPE_FLAG, u"fmod", PARAM_FMOD},
    {CMD_TYPE_STRING, u"password", PARAM_PASSWORD},
    {CMD_TYPE_FLAG, u"perf", PARAM_PERF},
    {CMD_TYPE_UNSIGNED, u"port", PARAM_PORT},
    {CMD_TYPE_STRING, u"portal", PARAM_PORTAL},
    {CMD_TYPE_STRING, u"portaldll", PARAM_PORTALDLL},
    {CMD_TYPE_FLAG, u"prefresetlocal", PARAM_PREFRESETLOCAL},
    {CMD_TYPE_FLAG, u"repair", PARAM_REPAIR},
    {CMD_TYPE_FLAG, u"resetmap", PARAM_RESETMAP},
    {CMD_TYPE_FLAG, u"sndasio", PARAM_SNDASIO},
    {CMD_TYPE_FLAG, u"sndfastbuf", PARAM_SNDFASTBUF},
    {CMD_TYPE_FLAG, u"sndwinmm", PARAM_SNDWINMM},
    {CMD_TYPE_UNSIGNED, u"sai", PARAM_SAI},
    {CMD_TYPE_UNSIGNED, u"stress", PARAM_STRESS},
    {CMD_TYPE_FLAG, u"uisizenormal", PARAM_UISIZENORMAL},
    {CMD_TYPE_FLAG, u"uninstall", PARAM_UNINSTALL},
    {CMD_TYPE_FLAG, u"update", PARAM_UPDATE},
    {CMD_TYPE_FLAG, u"windowed", PARAM_WINDOWED},
};
static_assert(arrsize(s_switches) == 42);

static void ParamOnError(const char16_t* message, unsigned, const char16_t*, const char16_t*, void*) {
    LogWriteW(LOG_TYPE_ERROR, u"%s", message);
}

void ParamParse() {
    if (s_parsed)
        return;
    s_parsed = true;

    HCmdParser parser = CmdParserCreate(s_switches, arrsize(s_switches));
    ASSERT(parser);
    // Other users can read the process's arguments: the password leaves them before the parse,
    // which an error may end early, and no error line shows it.
    CmdParserSetSecret(parser, PARAM_PASSWORD);
    CmdParserParse(parser, nullptr, ParamOnError, nullptr, nullptr);
    for (const CmdArgDef* ptr = s_switches; ptr < s_switches + arrsize(s_switches); ++ptr) {
        switch (ptr->flags & CMD_TYPE_MASK) {
            case CMD_TYPE_FLAG:
                ASSERT(ptr->id - PARAM_FLAG_FIRST < arrsize(s_flags));
                s_flags[ptr->id - PARAM_FLAG_FIRST] = CmdParserGetValue(parser, ptr->id);
                break;
            case CMD_TYPE_STRING:
                ASSERT(ptr->id - PARAM_STRING_FIRST < arrsize(s_strings));
                StrCopy(s_strings[ptr->id - PARAM_STRING_FIRST], CmdParserGetString(parser, ptr->id), PARAM_STRING_CHARS);
                break;
            case CMD_TYPE_UNSIGNED:
                ASSERT(ptr->id - PARAM_VALUE_FIRST < arrsize(s_values));
                s_values[ptr->id - PARAM_VALUE_FIRST] = CmdParserGetValue(parser, ptr->id);
                break;
            default:
                ASSERT_SWITCH(ptr->flags & CMD_TYPE_MASK);
        }
    }
    CmdParserClose(parser);
}

uint32_t ParamGetFlag(uint32_t flag) {
    ASSERT(flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0])));
    return s_flags[flag - PARAM_FLAG_FIRST];
}

const char16_t* ParamGetString(uint32_t string) {
    ASSERT(string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0])));
    return s_strings[string - PARAM_STRING_FIRST];
}

uint32_t ParamGetValue(uint32_t value) {
    ASSERT(value - PARAM_VALUE_FIRST < (sizeof(s_values) / sizeof((s_values)[0])));
    return s_values[value - PARAM_VALUE_FIRST];
}

bool ParamSetFlag(uint32_t flag, uint32_t value) {
    if (flag - PARAM_FLAG_FIRST >= arrsize(s_flags))
        return false;
    s_flags[flag - PARAM_FLAG_FIRST] = value;
    return true;
}

bool ParamSetValue(uint32_t value, uint32_t number) {
    if (value - PARAM_VALUE_FIRST >= arrsize(s_values))
        return false;
    s_values[value - PARAM_VALUE_FIRST] = number;
    return true;
}

bool ParamSetString(uint32_t string, const char16_t* text) {
    ASSERT(text);
    if (string - PARAM_STRING_FIRST >= arrsize(s_strings))
        return false;
    StrCopy(s_strings[string - PARAM_STRING_FIRST], text, PARAM_STRING_CHARS);
    return true;
}

void ParamReset() {
    MemZero(s_flags, sizeof(s_flags));
    MemZero(s_strings, sizeof(s_strings));
    MemZero(s_values, sizeof(s_values));
    s_parsed = false;
}
