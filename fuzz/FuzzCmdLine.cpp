// The command line: the program's switches (ParamParse) or a table of every kind of argument
// parse any argument vector, text command line and response file without stopping. A secret
// is only ever overwritten in place with '*', and an argument so changed never goes on to a
// relaunch; the wipes count characters as the parser's conversion does.
// Input: [u8 mode][u8 n][n bytes of response file][arguments split at zero bytes, or the
// text command line]. Mode bit 0: the table below instead of the program's switches; bit 1
// (with bit 0): a text command line instead of arguments; bit 2: the response file names
// itself at its end; bit 3 (with bit 0): the table's string switch is a secret. Every token
// that names a response file names the harness's file.

#include "Base/Os/Linux/Exe/OsArgs.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Cmd.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Param/Param.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

constexpr unsigned FUZZ_ARGS = 64;

static void Check(bool condition) {
    if (!condition)
        abort();
}

static const CmdArgDef FUZZ_TABLE[] = {
    {CMD_TYPE_FLAG, u"log", 0},
    {CMD_TYPE_UNSIGNED, u"port", 1},
    {CMD_TYPE_FLAG, u"nosoundx", 2},
    {CMD_TYPE_FLAG, u"nosound", 3},
    {CMD_TYPE_FLAG | CMD_FLAG_DEFAULT_ON, u"sound", 4},
    {CMD_TYPE_STRING, u"name", 5},
    {CMD_TYPE_INT, u"delta", 6},
    {CMD_TYPE_FLOAT, u"scale", 7},
    {CMD_TYPE_FLAG | CMD_FLAG_EXACT_CASE, u"Exact", 8},
    {CMD_ARG_OPTIONAL | CMD_TYPE_STRING, nullptr, 9},
    {CMD_ARG_REQUIRED | CMD_TYPE_UNSIGNED, nullptr, 10},
    {CMD_TYPE_STRING, u"n", 1000},
};
constexpr unsigned FUZZ_TABLE_COUNT = sizeof(FUZZ_TABLE) / sizeof(FUZZ_TABLE[0]);

static const std::string& FilePath() {
    static const std::string s_path = [] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && dir[0] ? dir : "/tmp") + "/FuzzCmdLine." + std::to_string(getpid());
    }();
    return s_path;
}

// No token of text may name another file than the harness's.
static std::string WithoutFiles(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    for (char& c : text)
        if (c == '@' || c == 0)
            c = '#';
    return text;
}

static void OnError(const char16_t* message, unsigned, const char16_t*, const char16_t*, void*) {
    Check(message != nullptr);
}

static bool OnExtra(const char16_t* token, void*) {
    return token[0] == 'x';
}

// Units of the argument as the wipes count them, one character at a time.
static unsigned WipeUnits(const char* arg) {
    size_t avail = strlen(arg);
    unsigned units = 0;
    for (size_t i = 0; i < avail;) {
        size_t used;
        char16_t encoded[2];
        units += StrUtf16EncodeChar(StrUtf8NextChar(arg + i, avail - i, &used), encoded);
        i += used;
    }
    return units;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    const uint8_t mode = data[0];
    const size_t fileBytes = data[1];
    if (size < 2 + fileBytes)
        return 0;
    const std::string file = FilePath();
    std::string body = WithoutFiles(data + 2, fileBytes);
    if (mode & 4)
        body += " @" + file;
    FILE* out = fopen(file.c_str(), "wb");
    Check(out && fwrite(body.data(), 1, body.size(), out) == body.size() && fclose(out) == 0);

    const uint8_t* rest = data + 2 + fileBytes;
    const size_t restBytes = size - 2 - fileBytes;
    std::vector<std::string> original = {"prog"};
    for (size_t start = 0; start <= restBytes && original.size() <= FUZZ_ARGS;) {
        const uint8_t* end = (const uint8_t*)memchr(rest + start, 0, restBytes - start);
        size_t length = end ? (size_t)(end - (rest + start)) : restBytes - start;
        std::string arg((const char*)rest + start, length);
        if (!arg.empty() && arg[0] == '@')
            arg = "@" + file;
        original.push_back(arg);
        start += length + 1;
    }
    std::vector<std::string> storage = original;
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    OsArgsSet((int)storage.size(), argv.data());

    LogQueue* log = LogQueueCreate(0);
    if (!(mode & 1)) {
        ParamReset();
        ParamParse();
        for (uint32_t id = PARAM_STRING_FIRST; id < PARAM_STRING_FIRST + PARAM_STRINGS; ++id)
            Check(ParamGetString(id) != nullptr);
        ParamReset();
    } else {
        HCmdParser parser = CmdParserCreate(FUZZ_TABLE, FUZZ_TABLE_COUNT);
        if (mode & 8)
            CmdParserSetSecret(parser, 5);
        if (mode & 2) {
            std::string text = WithoutFiles(rest, restBytes);
            std::vector<char16_t> wide(text.size() + 1);
            StrUtf8ToUtf16N(wide.data(), (unsigned)wide.size(), text.data(), (unsigned)text.size());
            CmdParserParse(parser, OnExtra, OnError, wide.data(), nullptr);
        } else {
            CmdParserParse(parser, OnExtra, OnError, nullptr, nullptr);
        }
        for (const CmdArgDef& def : FUZZ_TABLE) {
            if ((def.flags & CMD_TYPE_MASK) == CMD_TYPE_STRING)
                Check(CmdParserGetString(parser, def.id) != nullptr);
            else
                CmdParserGetValue(parser, def.id);
        }
        CmdParserClose(parser);
    }
    remove(file.c_str());
    int severity;
    while (LogQueueRead(log, &severity)) {
    }
    LogQueueDestroy(log);

    TArray<const char*> relaunch;
    OsArgsGetRelaunch(&relaunch);
    for (size_t i = 1; i < storage.size(); ++i) {
        const char* now = argv[i];
        const std::string& was = original[i];
        Check(strlen(now) == strlen(was.c_str()));
        bool changed = false;
        for (size_t k = 0; now[k]; ++k) {
            Check(now[k] == was[k] || now[k] == '*');
            changed = changed || now[k] != was[k];
        }
        if (changed)
            for (unsigned r = 0; r < relaunch.Count(); ++r)
                Check(relaunch[r] != now);
        std::vector<char16_t> wide(was.size() + 1);
        Check(StrUtf8ToUtf16(wide.data(), (unsigned)wide.size(), was.c_str()) == WipeUnits(was.c_str()));
    }
    OsArgsSet(0, nullptr);
    return 0;
}
