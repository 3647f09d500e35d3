#include "Client/Download/DnSplash.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnDlg.h"
#include "Client/Download/DnPicture.h"
#include "Net/FileCli/FcApi.h"

#include <errno.h>
#include <math.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Embedded texts.
enum : unsigned {
    TEXT_INSTALLED_AT = 0,
    TEXT_WHAT_TO_DO = 1,
    TEXT_INTERNET_CAFE = 2,
    TEXT_RUN = 3,
    TEXT_REINSTALL = 4,
    TEXT_UNINSTALL = 5,
    TEXT_PATCH = 6,
    TEXT_CONNECT_FAILED = 8,
    TEXT_INSTALL_FAILED = 9,
    TEXT_OK = 13,
    TEXT_CONNECTING_LARGE = 14,
    TEXT_CONNECTING = 15,
    TEXT_DOWNLOADING = 16,
};

constexpr int LARGE_WIDTH = 1280;
constexpr int LARGE_HEIGHT = 800;
// The connecting bar eases towards full over this many milliseconds; once a server has
// answered, the pulse runs at least this long before the next screen.
constexpr double CONNECT_EASE_MS = 4000.0;
constexpr uint32_t ANSWERED_PULSE_MS = 500;
// The large window's figures change at most this often, unless the download completes.
constexpr uint32_t STATUS_UPDATE_MS = 200;
constexpr unsigned POLL_MS = 10;
// The windows run their own loop inside one event dispatch (the application context's
// create handler), where the context's clock stands still: their times are the system's.

constexpr uint32_t FAILURE_FRAME = 0xFFC02040u;
constexpr uint32_t FAILURE_FILL = 0xC0C02040u;
constexpr uint32_t BAR_FILL_COLOUR = 0xFF1F2433u;
constexpr uint32_t CAFE_RED = 0xFFCF0000u;
constexpr uint32_t LINK_COLOUR = 0xFFE8C878u;
constexpr uint32_t LINK_HIGHLIGHT = 0xFFFFFFFFu;
constexpr uint32_t MESSAGE_COLOUR = 0xFFFF9080u;

// Control ids.
enum : unsigned {
    ID_TITLE = 1,
    ID_BAR = 2,
    ID_STATUS = 3,
    ID_FILES = 4,
    ID_LARGE_OK = 6,
    ID_CHANGE = 2,
    ID_LOCATION_OK = 3,
    ID_MESSAGE = 6,
};

namespace {

// The update window: its step gets the connection state and the progress each round and
// answers whether the window is still up.
class CUpdateWindow : public DnDlg {
public:
    using DnDlg::DnDlg;
    virtual bool Step(EFileCliState state, const DownloadProgress& progress) = 0;
    virtual bool IsReadyForProgram() = 0;
    virtual void ShowInstallFailed() = 0;
    virtual unsigned GetScreen() const = 0;
    // Where the user chose to install (the classic window's location screen).
    virtual const char16_t* GetInstallFolder() const { return nullptr; }
};

// The large picture window, its coordinates halved (shift 1) on a small screen.
class CLargeWindow : public CUpdateWindow {
public:
    explicit CLargeWindow(unsigned shift)
        : CUpdateWindow(LARGE_WIDTH >> shift, LARGE_HEIGHT >> shift), m_shift(shift) {
        unsigned size = shift ? 0 : DNCTL_TEXT_SIZE_2;
        Add(DnCtlImage(0, R(0, 0, LARGE_WIDTH, LARGE_HEIGHT), DnPictureGetFile(DNPICTURE_FILE_BACKGROUND)));
        Add(DnCtlImage(ID_TITLE, R(0, 20, 740, 270), DnPictureGetFile(DNPICTURE_FILE_TITLE)));
        Add(DnCtlImageBar(ID_BAR, R(60, 715, 1225, 740), DnPictureGetFile(DNPICTURE_FILE_FILL), BAR_FILL_COLOUR));
        Add(DnCtlLabel(ID_STATUS, R(60, 645, 1225, 715), DNDLG_TEXT_COLOUR, size | OS_TEXT_BOTTOM,
                       ConstTxtEmbGet(TEXT_CONNECTING_LARGE)));
        Add(DnCtlLabel(ID_FILES, R(60, 645, 1225, 715), DNDLG_TEXT_COLOUR, size | OS_TEXT_BOTTOM | OS_TEXT_RIGHT, ""));
    }
    bool Step(EFileCliState state, const DownloadProgress& p) override {
        if (!IsOpen())
            return false;
        if (state == FILECLI_STATE_CONNECT_FAILURE && !m_failed)
            ShowFailure();
        uint32_t now = TimeGetSystemMs();
        if ((now - m_updateMs >= STATUS_UPDATE_MS || p.percent >= 100) && p.changeCode != m_code) {
            m_updateMs = now;
            m_code = p.changeCode;
            SetValue(ID_BAR, p.percent);
            SetText(ID_STATUS, DnCtlFormatStatus(p.kind, p.bytes, p.rate).c_str());
            SetText(ID_FILES, DnCtlFormatFiles(p.filesRemaining).c_str());
        }
        return true;
    }
    bool IsReadyForProgram() override { return !m_failed; }
    // The installer uses the classic window; nothing installs through this one.
    void ShowInstallFailed() override { ShowFailure(); }
    unsigned GetScreen() const override { return m_failed ? DNSPLASH_SCREEN_CONNECT_FAILED : DNSPLASH_SCREEN_STATUS; }
    void Button(unsigned id) override {
        if (id == ID_LARGE_OK) {
            m_done = true;
            Close();
        }
    }

private:
    OsRect R(int left, int top, int right, int bottom) const {
        return {left >> m_shift, top >> m_shift, right >> m_shift, bottom >> m_shift};
    }
    void ShowFailure() {
        m_failed = true;
        unsigned size = m_shift ? 0 : DNCTL_TEXT_SIZE_2;
        Add(DnCtlFill(R(60, 260, 1220, 620), FAILURE_FILL));
        Add(DnCtlFrame(R(60, 260, 1220, 620), FAILURE_FRAME));
        Add(DnCtlLabel(0, R(76, 276, 1180, 604), DNDLG_TEXT_COLOUR, size | OS_TEXT_WRAP,
                       ConstTxtEmbGet(TEXT_CONNECT_FAILED)));
        DnCtl ok = DnCtlButton(ID_LARGE_OK, R(1096, 564, 1204, 604), ConstTxtEmbGet(TEXT_OK));
        ok.textFlags = m_shift ? 0 : DNCTL_TEXT_SIZE_1;
        Add(ok);
    }

    unsigned m_shift;
    bool m_failed = false;
    uint32_t m_updateMs = 0;
    uint32_t m_code = UINT32_MAX;
};

// The classic window of the installation, with the pattern and the logo on every screen.
class CClassicWindow : public CUpdateWindow {
public:
    CClassicWindow(bool install, const char16_t* folder)
        : CUpdateWindow(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT), m_install(install), m_startMs(TimeGetSystemMs()) {
        StrCopy(m_folder, folder, MAX_PATH);
        char16_t installed[MAX_PATH];
        m_installed = InGetInstallPath(MAX_PATH, installed) && installed[0];
        Show(DNSPLASH_SCREEN_CONNECTING);
    }
    bool Step(EFileCliState state, const DownloadProgress& p) override {
        if (!IsOpen())
            return false;
        uint32_t now = TimeGetSystemMs();
        if (state == FILECLI_STATE_CONNECT_FAILURE && m_screen != DNSPLASH_SCREEN_CONNECT_FAILED &&
            m_screen != DNSPLASH_SCREEN_INSTALL_FAILED) {
            Show(DNSPLASH_SCREEN_CONNECT_FAILED);
            return true;
        }
        switch (m_screen) {
            case DNSPLASH_SCREEN_CONNECTING:
                if (!m_answeredMs && state >= FILECLI_STATE_CONNECTED) {
                    m_answeredMs = now ? now : 1;
                    RemoveAll();
                    Connecting(true);
                } else if (!m_answeredMs) {
                    double t = (double)(now - m_startMs);
                    SetValue(DNDLG_ID_PROGRESS, (uint32_t)(DNTRACK_VALUE_MAX * (1.0 - exp(-t / CONNECT_EASE_MS))));
                } else {
                    MarkDirty();  // the pulse moves
                    if (now - m_answeredMs >= ANSWERED_PULSE_MS && state >= FILECLI_STATE_DONE)
                        Show(m_install && !m_installed ? DNSPLASH_SCREEN_LOCATION : DNSPLASH_SCREEN_DOWNLOADING);
                }
                break;
            case DNSPLASH_SCREEN_DOWNLOADING:
                SetValue(DNDLG_ID_PROGRESS, p.value);
                break;
            default:
                break;
        }
        return true;
    }
    bool IsReadyForProgram() override { return m_screen == DNSPLASH_SCREEN_DOWNLOADING; }
    void ShowInstallFailed() override { Show(DNSPLASH_SCREEN_INSTALL_FAILED); }
    unsigned GetScreen() const override { return m_screen; }
    const char16_t* GetInstallFolder() const override { return m_folder; }
    void Button(unsigned id) override {
        if (m_screen == DNSPLASH_SCREEN_LOCATION && id == ID_LOCATION_OK) {
            char16_t message[1024] = {};
            if (InFolderValidate(MAX_PATH, m_folder, 1024, message)) {
                Show(DNSPLASH_SCREEN_DOWNLOADING);
            } else {
                char narrow[3072];
                StrUtf16ToUtf8(narrow, sizeof(narrow), message);
                SetText(ID_MESSAGE, narrow);
            }
            return;
        }
        DnDlg::Button(id);
    }

private:
    void Connecting(bool answered) {
        DnDlgAddClassicBackground(this);
        Add(DnCtlLabel(0, {60, 298, 502, 326}, DNDLG_TEXT_COLOUR, 0, ConstTxtEmbGet(TEXT_CONNECTING)));
        if (answered) {
            Add(DnCtlPulseBar(DNDLG_ID_PROGRESS, {80, 330, 404, 334}, TimeGetSystemMs()));
        } else {
            Add(DnCtlFill({80, 330, 404, 334}, DNDLG_BAR_TRACK));
            Add(DnCtlValueBar(DNDLG_ID_PROGRESS, {80, 330, 404, 334}, DNDLG_BAR_COLOUR));
        }
    }
    void Failure(unsigned text) {
        DnDlgAddClassicBackground(this);
        Add(DnCtlLabel(0, {40, 196, 472, 306}, DNDLG_TEXT_COLOUR, OS_TEXT_WRAP, ConstTxtEmbGet(text)));
        Add(DnCtlButton(DNDLG_ID_OK, {392, 314, 472, 342}, ConstTxtEmbGet(TEXT_OK)));
    }
    void Show(unsigned screen) {
        RemoveAll();
        m_screen = screen;
        switch (screen) {
            case DNSPLASH_SCREEN_CONNECTING:
                Connecting(false);
                break;
            case DNSPLASH_SCREEN_LOCATION: {
                DnDlgAddClassicBackground(this);
                char path[MAX_PATH * 3];
                StrUtf16ToUtf8(path, sizeof(path), m_folder);
                Add(DnCtlPicture(0, {40, 210, 56, 226}, DnPictureGet(DNPICTURE_FOLDER)));
                Add(DnCtlLabel(0, {62, 206, 472, 230}, DNDLG_TEXT_COLOUR, OS_TEXT_VCENTER, path));
                Add(DnCtlLabel(ID_MESSAGE, {40, 238, 472, 306}, MESSAGE_COLOUR, OS_TEXT_WRAP, ""));
                Add(DnCtlButton(ID_LOCATION_OK, {392, 314, 472, 342}, ConstTxtEmbGet(TEXT_OK)));
                break;
            }
            case DNSPLASH_SCREEN_DOWNLOADING:
                DnDlgAddClassicBackground(this);
                Add(DnCtlLabel(0, {60, 298, 502, 326}, DNDLG_TEXT_COLOUR, 0, ConstTxtEmbGet(TEXT_DOWNLOADING)));
                Add(DnCtlFill({80, 330, 404, 334}, DNDLG_BAR_TRACK));
                Add(DnCtlValueBar(DNDLG_ID_PROGRESS, {80, 330, 404, 334}, DNDLG_BAR_COLOUR));
                break;
            case DNSPLASH_SCREEN_CONNECT_FAILED:
                Failure(TEXT_CONNECT_FAILED);
                break;
            case DNSPLASH_SCREEN_INSTALL_FAILED:
                Failure(TEXT_INSTALL_FAILED);
                break;
            default:
                ASSERT_SWITCH(screen);
        }
    }

    bool m_install;
    bool m_installed = false;
    unsigned m_screen = DNSPLASH_SCREEN_CONNECTING;
    uint32_t m_startMs;
    uint32_t m_answeredMs = 0;
    char16_t m_folder[MAX_PATH];
};

class CChoiceWindow : public DnDlg {
public:
    CChoiceWindow(const char16_t* path, bool internetCafe, bool patch)
        : DnDlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT) {
        DnDlgAddClassicBackground(this);
        RemoveLogo();
        Add(DnCtlPicture(0, {16, 16, 112, 344}, DnPictureGet(DNPICTURE_SIDE)));
        Add(DnCtlPicture(0, {128, 14, 496, 120}, DnPictureGetLogo()));
        char narrow[MAX_PATH * 3];
        StrUtf16ToUtf8(narrow, sizeof(narrow), path ? path : u"");
        Add(DnCtlLabel(0, {128, 130, 496, 150}, DNDLG_TEXT_COLOUR, 0, ConstTxtEmbGet(TEXT_INSTALLED_AT)));
        Add(DnCtlPicture(0, {132, 156, 148, 172}, DnPictureGet(DNPICTURE_FOLDER)));
        Add(DnCtlLabel(0, {154, 152, 496, 176}, DNDLG_TEXT_COLOUR, OS_TEXT_VCENTER, narrow));
        if (internetCafe)
            Add(DnCtlLabel(0, {128, 190, 496, 210}, CAFE_RED, DNCTL_TEXT_BOLD, ConstTxtEmbGet(TEXT_INTERNET_CAFE)));
        else
            Add(DnCtlLabel(0, {128, 190, 496, 210}, DNDLG_TEXT_COLOUR, 0, ConstTxtEmbGet(TEXT_WHAT_TO_DO)));
        Add(DnCtlLink(1, {140, 224, 496, 248}, LINK_COLOUR, LINK_HIGHLIGHT, OS_TEXT_VCENTER,
                      ConstTxtEmbGet(patch ? TEXT_PATCH : TEXT_RUN)));
        Add(DnCtlLink(2, {140, 256, 496, 280}, LINK_COLOUR, LINK_HIGHLIGHT, OS_TEXT_VCENTER,
                      ConstTxtEmbGet(TEXT_REINSTALL)));
        Add(DnCtlLink(3, {140, 288, 496, 312}, LINK_COLOUR, LINK_HIGHLIGHT, OS_TEXT_VCENTER,
                      ConstTxtEmbGet(TEXT_UNINSTALL)));
    }
    void Button(unsigned id) override {
        if (id >= 1 && id <= 3) {
            m_choice = id - 1;
            m_done = true;
            Close();
        }
    }
    unsigned GetChoice() const { return m_choice; }

private:
    // The side picture stands where the classic screens have their logo.
    void RemoveLogo() {
        std::vector<DnCtl> keep;
        for (const DnCtl& c : GetControls())
            if (c.kind != DnCtl::PICTURE)
                keep.push_back(c);
        RemoveAll();
        for (DnCtl& c : keep)
            Add(std::move(c));
    }
    unsigned m_choice = DNSPLASH_CHOICE_CLOSED;
};

enum Phase { CONNECTING, PROGRAM, PROGRAM_READY, MANIFEST, ENDED };

bool TaskEnded(uint32_t sequence, bool* failed) {
    EFileCliState state = FileCliGetTaskState(sequence);
    *failed = state == FILECLI_STATE_CONNECT_FAILURE;
    return state == FILECLI_STATE_DONE || *failed;
}

}  // namespace

static CUpdateWindow* s_window;
static DnDlgSdl* s_windowSdl;
// What the window shows, for the tests' other threads.
static std::atomic<unsigned> s_screen{UINT32_MAX};

unsigned IDnSplashGetScreen() {
    return s_screen;
}

DnDlg* IDnSplashGetWindow() {
    return s_window;
}

bool IDnSplashIsHalfSize(const OsSize& screen, float dpiScale) {
    int width = (int)ceilf(LARGE_WIDTH * dpiScale), height = (int)ceilf(LARGE_HEIGHT * dpiScale);
    return screen.width < width || screen.height < height;
}

void DnSplashClose() {
    s_screen = UINT32_MAX;
    if (s_window) {
        s_window->Destroy();
        delete s_window;
        s_window = nullptr;
    }
    delete s_windowSdl;
    s_windowSdl = nullptr;
}

unsigned DnSplashChoose(const char16_t* path, bool internetCafe, bool patch) {
    DnDlgSdl sdl;
    if (!sdl.Ok())
        return DNSPLASH_CHOICE_CLOSED;
    CChoiceWindow window(path, internetCafe, patch);
    if (!window.Open(true))
        return DNSPLASH_CHOICE_CLOSED;
    while (!window.IsDone() && window.IsOpen() && OsWindowPump(true)) {
    }
    window.Destroy();
    return window.GetChoice();
}

static bool OpenWindow(bool install, const char16_t* folder) {
    if (!s_windowSdl)
        s_windowSdl = new DnDlgSdl;
    if (!s_windowSdl->Ok())
        return false;
    if (install) {
        s_window = new CClassicWindow(true, folder);
    } else {
        OsSize screen;
        OsGetScreenSize(&screen);
        s_window = new CLargeWindow(IDnSplashIsHalfSize(screen, OsGetDpiScale()) ? 1 : 0);
    }
    if (!s_window->Open(true)) {
        DnSplashClose();
        return false;
    }
    return true;
}

// Only the new program can tell whether it can be placed beside this one; a folder the
// user may not write ends the update before anything is fetched.
static bool ProgramFolderWritable() {
    char16_t folder[MAX_PATH];
    if (!PathGetProgramName(folder, MAX_PATH))
        return true;
    if (char16_t* slash = StrRChr(folder, u'\\'))
        *slash = 0;
    unsigned error = InFolderPrepare(folder, MAX_PATH);
    if (error == EACCES || error == EPERM) {
        LogWrite(LOG_TYPE_ERROR, "The program's folder cannot be written (error %u)", error);
        return false;
    }
    return true;
}

static bool DiscFolderNamed() {
    char16_t disc[MAX_PATH] = {};
    InGetCdPath(disc, MAX_PATH);
    return disc[0] != 0;
}

bool DnSplashRun(bool install, bool image, bool update) {
    // A snapshot archive is an installation already.
    if (DnArchiveGetStaticInterface())
        install = false;
    char16_t folder[MAX_PATH];
    InFolderGetDefault(MAX_PATH, folder);

    Phase phase = CONNECTING;
    uint32_t task = 0, companionTask = 0;
    bool tracking = false, result = false, keepWindow = false;
    for (;;) {
        if (!s_window && !OpenWindow(install, folder))
            break;
        // What the user did since the last round, a bounded number of messages at a time.
        for (int i = 0; i < 32 && s_window->IsOpen(); ++i)
            OsWindowPump(false);
        if (!s_window->IsOpen())
            break;
        DownloadProgress progress;
        DownloadGetProgress(&progress);
        uint32_t programFileId = 0;
        EFileCliState state = FileCliGetState(&programFileId);
        bool failed = false, companionFailed = false;
        bool finished = false;
        switch (phase) {
            case CONNECTING: {
                if (state == FILECLI_STATE_CONNECT_FAILURE) {
                    phase = ENDED;
                    break;
                }
                if (state < FILECLI_STATE_DONE)
                    break;
                DownloadTrackBegin(false, false);
                tracking = true;
                bool outdated = IDownloadProgramIsOutdated(programFileId);
                if (outdated && !ProgramFolderWritable()) {
                    finished = true;
                    break;
                }
                if (install || outdated) {
                    task = IDownloadRequestProgram(&companionTask);
                    phase = PROGRAM;
                    break;
                }
                if (update && DiscFolderNamed()) {
                    // The discs' window takes the screen while their files are copied.
                    DnSplashClose();
                    if (!DnArchiveInstallFromDisc()) {
                        finished = true;
                        break;
                    }
                }
                task = IDownloadRequestStartupManifest(image);
                phase = MANIFEST;
                break;
            }
            case PROGRAM:
                if (!TaskEnded(task, &failed) || !TaskEnded(companionTask, &companionFailed))
                    break;
                phase = failed ? ENDED : PROGRAM_READY;
                break;
            case PROGRAM_READY: {
                if (!s_window->IsReadyForProgram())
                    break;
                if (install) {
                    char16_t target[MAX_PATH];
                    StrCopy(target, s_window->GetInstallFolder() ? s_window->GetInstallFolder() : folder, MAX_PATH);
                    StrCat(target, u"\\", MAX_PATH);
                    StrCat(target, ProductGetShortName(), MAX_PATH);
                    if (IDownloadInstallProgram(programFileId, target, image)) {
                        finished = true;  // the installed copy runs: this process ends
                        break;
                    }
                    s_window->ShowInstallFailed();
                    phase = ENDED;
                    break;
                }
                if (IDownloadWriteProgram(programFileId, image)) {
                    finished = true;
                    break;
                }
                // A refused image leaves this program running: it goes on with the data.
                task = IDownloadRequestStartupManifest(image);
                phase = MANIFEST;
                break;
            }
            case MANIFEST:
                if (task && !TaskEnded(task, &failed))
                    break;
                if (failed) {
                    phase = ENDED;
                    break;
                }
                DownloadGetProgress(&progress);
                s_window->Step(state, progress);
                s_window->Idle();
                // An image download ends the program once its files are in.
                result = !image;
                keepWindow = result;
                finished = true;
                break;
            case ENDED:
                break;
        }
        if (finished)
            break;
        // A failed task shows the failure whatever the connection's state says.
        if (s_window && !s_window->Step(phase == ENDED ? FILECLI_STATE_CONNECT_FAILURE : state, progress))
            break;
        if (s_window) {
            s_window->Idle();
            s_screen = s_window->GetScreen();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    if (tracking)
        DownloadTrackEnd();
    if (!keepWindow)
        DnSplashClose();
    else if (s_windowSdl)
        // The game window comes up on this thread while this one still shows the download's
        // end; closing this one must not take SDL from under it.
        s_windowSdl->HandOver();
    return result;
}
