#pragma once
// For the download windows' tests: a private display, screenshots compared with the
// committed references (MG_WRITE_REFERENCES=1 writes them instead), a fresh data archive as
// the program's, and the file client's settings written into it.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Install/InInstallTestInit.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnArchive.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <chrono>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

// The title every download window carries.
inline const char* DnTestTitle() {
    return ConstTxtEmbGet(52);
}

// The calling thread inside an event context whose clock stands still, as the update window's
// loop runs inside one dispatch of the application context; all as before when it goes.
class DnTestFrozenClock {
public:
    DnTestFrozenClock() : m_context(PropContextCreate(0)), m_mode(TimeGetClockMode()) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
    }
    ~DnTestFrozenClock() {
        TimeSetClockMode(m_mode);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    DnTestFrozenClock(const DnTestFrozenClock&) = delete;
    DnTestFrozenClock& operator=(const DnTestFrozenClock&) = delete;

private:
    PropContext* m_context;
    unsigned m_mode;
};

class DnTestX : public ::testing::Test {
protected:
    // The screen's size in pixels; the download windows' tests use a 96-DPI display.
    virtual void Screen(int* width, int* height) {
        *width = 1024;
        *height = 768;
    }
    void SetUp() override {
        // As start-up does, before any window reads the installation's values.
        TestInstallInit();
        int width, height;
        Screen(&width, &height);
        if (!m_x.Start(96, width, height))
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
    }
    void TearDown() override {
        if (OsSdlIsHeld())
            OsSdlRelease();
        if (!m_folder.empty()) {
            IDnArchiveSetFolder(nullptr);
            std::filesystem::remove_all(m_folder);
        }
    }
    // Messages pumped for a while, so that what was drawn is on the screen.
    void Settle() {
        for (int i = 0; i < 60; ++i) {
            OsWindowPump(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Within the tolerance of TestExpectMatchesReference.
    static bool Matches(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
        if (want.size() != got.size())
            return false;
        size_t far = 0, count = want.size() / 3;
        for (size_t i = 0; i < count; ++i) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                int d = abs((int)want[i * 3 + c] - (int)got[i * 3 + c]);
                worst = d > worst ? d : worst;
            }
            far += worst > 24;
        }
        return far <= count / 200;
    }
    static std::vector<uint8_t> Reference(const std::string& path, Coord2u dims) {
        std::vector<uint8_t> pixels;
        std::string bytes = TestReadFile(path);
        void** image = nullptr;
        unsigned format, levels;
        Coord2u got;
        if (bytes.empty() || !GrImageLoad(bytes.data(), bytes.size(), &image, nullptr, &format, &got, &levels))
            return pixels;
        if (got.x == dims.x && got.y == dims.y) {
            void** bgr = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
            if (GrImageBlt(bgr, nullptr, GR_FORMAT_RGB_888, image, nullptr, format, dims, 1, 0))
                pixels.assign((const uint8_t*)bgr[0], (const uint8_t*)bgr[0] + (size_t)dims.x * dims.y * 3);
            GrImageFree(bgr);
        }
        GrImageFree(image);
        return pixels;
    }
    // The window's own thread may still be drawing: the picture is looked at again every
    // 100 ms until it matches, at most 5 s; written (MG_WRITE_REFERENCES=1) once it holds still
    // and is no longer the black of a window not yet drawn.
    void CheckPicture(const TestXWindow& shown, const char* name) {
        Coord2u dims = {(uint32_t)shown.width, (uint32_t)shown.height};
        std::string path = std::string(MG_DOWNLOAD_TEST_DATA) + "/" + name;
        const char* write = getenv("MG_WRITE_REFERENCES");
        bool writing = write && write[0] == '1';
        std::vector<uint8_t> want = writing ? std::vector<uint8_t>() : Reference(path, dims);
        std::vector<uint8_t> pixels, before;
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(m_x.Screenshot(shown.x, shown.y, shown.width, shown.height, &pixels));
            bool drawn = false;
            for (uint8_t b : pixels)
                drawn |= b != 0;
            if (writing ? drawn && pixels == before : Matches(want, pixels))
                break;
            before = pixels;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (writing) {
            void** image = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
            MemCopy(image[0], pixels.data(), pixels.size());
            TArray<uint8_t> file;
            ASSERT_TRUE(GrImageSaveToMemory(&file, u"shot.bmp", (const void* const*)image, nullptr,
                                            GR_FORMAT_RGB_888, dims, 1));
            GrImageFree(image);
            TestWriteFile(path, std::string((const char*)file.Ptr(), file.Count()));
            return;
        }
        TestExpectMatchesReference(path, pixels, dims);
    }
    // A fresh data archive in a folder of its own, open as the program's.
    void OpenArchive(const char* name) {
        IoInit();
        m_folder = TestMakeTempFolder(name);
        std::string folder = m_folder.string();
        std::u16string wide(folder.begin(), folder.end());
        IDnArchiveSetFolder(wide.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
    }
    void WriteSettings(const std::string& settings) {
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, settings.data(), (uint32_t)settings.size());
        HandleClose(file);
    }

    TestXvfb m_x;
    std::filesystem::path m_folder;
};

// Waits for cond, checking every 10 ms, at most ms.
template <class F>
bool DnTestWaitFor(F cond, int ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
