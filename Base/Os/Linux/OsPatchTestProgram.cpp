// A stand-in for the program in the update and installation tests: it starts as the program
// does (the patch hand-over first, the password taken out of its arguments), appends what it
// saw to the report file named by MG_PATCH_TEST_REPORT, and applies the update its switches
// name as the program does. Its build is the number an image carries at its end after
// "MGBUILD:", else 1; "-runningbuild N" makes it take N for its build when it checks the
// update, as a program whose build number disagrees with its image's companion would.

#include "Base/Os/Linux/OsPatch.h"
#include "Base/Rtl/Cmd.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

enum : uint32_t {
    ARG_PASSWORD = 1,
    ARG_IMAGE,
    ARG_NEW_IMAGE,
    ARG_NEW_COMPANION,
    ARG_RUNNING_BUILD,
};

static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static uint32_t OwnBuild() {
    std::string self = ReadAll("/proc/self/exe");
    if (self.size() < 12 || self.compare(self.size() - 12, 8, "MGBUILD:"))
        return 1;
    const unsigned char* p = (const unsigned char*)self.data() + self.size() - 4;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static std::string Narrow(const char16_t* text) {
    char buffer[1024];
    StrUtf16ToUtf8(buffer, sizeof(buffer), text);
    return buffer;
}

static void Report(const std::string& line) {
    const char* path = getenv("MG_PATCH_TEST_REPORT");
    if (!path)
        return;
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

static bool TakeExtra(const char16_t*, void*) {
    return true;
}

int main(int argc, char** argv) {
    const char* logPath = getenv("MG_PATCH_TEST_LOG");
    if (logPath) {
        char16_t wide[1024];
        StrUtf8ToUtf16(wide, 1024, logPath);
        LogFileOpen(wide);
    }
    std::ostringstream seen;
    const char* slash = strrchr(argv[0], '/');
    seen << "name=" << (slash ? slash + 1 : argv[0]) << " build=" << OwnBuild() << " args=";
    for (int i = 1; i < argc; ++i)
        seen << (i > 1 ? " " : "") << argv[i];

    bool goOn = OsPatchContinue();
    Report(seen.str() + " continue=" + (goOn ? "1" : "0"));
    if (!goOn)
        return 0;

    static const CmdArgDef switches[] = {
        {CMD_ARG_SWITCH | CMD_TYPE_STRING, u"password", ARG_PASSWORD},
        {CMD_ARG_SWITCH | CMD_TYPE_FLAG, u"image", ARG_IMAGE},
        {CMD_ARG_SWITCH | CMD_TYPE_STRING, u"newimage", ARG_NEW_IMAGE},
        {CMD_ARG_SWITCH | CMD_TYPE_STRING, u"newcompanion", ARG_NEW_COMPANION},
        {CMD_ARG_SWITCH | CMD_TYPE_STRING, u"runningbuild", ARG_RUNNING_BUILD},
    };
    HCmdParser parser = CmdParserCreate(switches, sizeof(switches) / sizeof(switches[0]));
    CmdParserSetSecret(parser, ARG_PASSWORD);
    CmdParserParse(parser, TakeExtra, nullptr, nullptr, nullptr);
    std::string newImage = Narrow(CmdParserGetString(parser, ARG_NEW_IMAGE));
    std::string newCompanion = Narrow(CmdParserGetString(parser, ARG_NEW_COMPANION));
    std::string runningBuild = Narrow(CmdParserGetString(parser, ARG_RUNNING_BUILD));
    CmdParserClose(parser);

    if (!newImage.empty()) {
        std::string image = ReadAll(newImage);
        std::string companion = ReadAll(newCompanion);
        uint32_t running = runningBuild.empty() ? OwnBuild() : (uint32_t)strtoul(runningBuild.c_str(), nullptr, 10);
        unsigned result = OsPatchRunDownloaded(image.data(), image.size(), companion.data(), companion.size(), running,
                                               nullptr, true);
        Report(std::string("update=") + OsPatchResultName(result));
        if (result == OS_PATCH_STARTED)
            return 0;
    }
    Report("done");
    return 0;
}
