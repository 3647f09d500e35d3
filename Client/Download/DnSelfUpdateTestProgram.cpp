// A stand-in for the program in the self-update test: it starts as the program does (the
// patch hand-over first), opens the data archive beside itself, writes the file client's
// settings for the stand-in server on 127.0.0.2 at the port in MG_DN_TEST_PORT, runs the
// headless update (or, with MG_DN_TEST_WINDOW=1, the windowed one on the display) and
// appends what happened to the report file named by MG_PATCH_TEST_REPORT. Its build is the
// number an image carries at its end after "MGBUILD:", else 1; whatever that is, it takes
// itself for the program build the manifest names, as a program would.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Install/InInstallTestInit.h"
#include "Base/Os/Linux/OsPatch.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"

#include <stdlib.h>
#include <string.h>
#include <chrono>
#include <thread>

#include <fstream>
#include <iterator>
#include <string>

// The windowed update loads the desktop's libraries through SDL and fontconfig; what those
// keep for the whole process (the session bus connection, the font configuration) is
// theirs, not a leak of ours, and must not fail the sanitizer build's run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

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

static void Report(const std::string& line) {
    if (const char* path = getenv("MG_PATCH_TEST_REPORT")) {
        std::ofstream out(path, std::ios::app);
        out << line << "\n";
    }
}

static std::string Settings(const char* port) {
    std::string text = std::string("[File]\r\nClientPort=") + port + "\r\nPorts=" + port + "," + port +
                       "\r\nConnectFailMs=10000\r\n[Hosts]\r\nFile1.game.mossgate.net=127.0.0.2\r\n";
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return wide;
}

int main(int, char** argv) {
    if (const char* logPath = getenv("MG_PATCH_TEST_LOG")) {
        char16_t wide[1024];
        StrUtf8ToUtf16(wide, 1024, logPath);
        LogFileOpen(wide);
    }
    const char* slash = strrchr(argv[0], '/');
    std::string seen = std::string("name=") + (slash ? slash + 1 : argv[0]) + " build=" + std::to_string(OwnBuild());
    bool goOn = OsPatchContinue();
    Report(seen + " continue=" + (goOn ? "1" : "0"));
    if (!goOn)
        return 0;

    IoInit();
    if (!DnArchiveOpen(true)) {
        Report("archive=failed");
        return 0;
    }
    const char* port = getenv("MG_DN_TEST_PORT");
    std::string settings = Settings(port ? port : "6112");
    HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, settings.data(), (uint32_t)settings.size());
    HandleClose(file);
    DnBloatInstall();
    const char* window = getenv("MG_DN_TEST_WINDOW");
    if (window && window[0] == '1') {
        TestInstallInit();
        DownloadSetMode(true);
        Report(std::string("window=") + (DownloadStartUpdate(false, false, false, 0) ? "1" : "0"));
        DownloadShutdown();
        return 0;
    }
    DownloadStartSelfUpdate(false, 0);
    unsigned state = DOWNLOAD_HEADLESS_CONNECTING;
    for (int i = 0; i < 3000; ++i) {
        state = DownloadPollHeadless();
        if (state >= DOWNLOAD_HEADLESS_PROGRAM_WRITTEN)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Report("state=" + std::to_string(state));
    DownloadShutdown();
    return 0;
}
