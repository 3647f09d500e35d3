#include "Client/Download/DnSplash.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnDlg.h"
#include "Net/FileCli/FcApi.h"

#include <math.h>
#include <chrono>
#include <thread>

constexpr unsigned TEXT_CONNECT_FAILED = 8;
constexpr unsigned TEXT_OK = 13;
constexpr unsigned TEXT_CONNECTING = 15;
constexpr unsigned TEXT_DOWNLOADING = 16;
constexpr unsigned ID_STATUS = 1;
constexpr uint32_t BACKGROUND = 0xFF1F2433u;
constexpr uint32_t TEXT_COLOUR = 0xFFE8E4D8u;
constexpr uint32_t BAR = 0xFFC8A040u;
constexpr uint32_t BAR_TRACK = 0xFF303848u;
// The connecting bar eases towards full over this many milliseconds.
constexpr double CONNECT_EASE_MS = 4000.0;

static unsigned s_screen = UINT32_MAX;

unsigned IDnSplashGetScreen() {
    return s_screen;
}

namespace {

enum Phase { CONNECTING, PROGRAM, MANIFEST, ENDED };

class CSplash : public DnDlg {
public:
    CSplash() : DnDlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT) {
        Add(Ctl(DnCtl::FILL, 0, {0, 0, DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT}, BACKGROUND, ""));
        Add(Ctl(DnCtl::LABEL, ID_STATUS, {60, 298, 502, 326}, TEXT_COLOUR, ConstTxtEmbGet(TEXT_CONNECTING)));
        Add(Ctl(DnCtl::FILL, 0, {80, 330, 404, 334}, BAR_TRACK, ""));
        Add(Ctl(DnCtl::VALUE_BAR, DNDLG_ID_PROGRESS, {80, 330, 404, 334}, BAR, ""));
        s_screen = DNSPLASH_SCREEN_CONNECTING;
    }
    ~CSplash() override { s_screen = UINT32_MAX; }
    void ShowFailure() {
        SetText(ID_STATUS, "");
        // The connecting bar stops where it was: it shows nothing now.
        SetValue(DNDLG_ID_PROGRESS, 0);
        Add(Ctl(DnCtl::FILL, 0, {40, 80, 472, 260}, 0xC0C02040u, ""));
        Add(Ctl(DnCtl::FRAME, 0, {40, 80, 472, 260}, 0xFFC02040u, ""));
        DnCtl text = Ctl(DnCtl::LABEL, 0, {56, 96, 456, 210}, TEXT_COLOUR, ConstTxtEmbGet(TEXT_CONNECT_FAILED));
        text.textFlags = OS_TEXT_WRAP;
        Add(text);
        DnCtl ok = Ctl(DnCtl::BUTTON, DNDLG_ID_OK, {376, 218, 456, 246}, 0xFFD8D4C8u, ConstTxtEmbGet(TEXT_OK));
        Add(ok);
        s_screen = DNSPLASH_SCREEN_CONNECT_FAILED;
    }
    bool WasClosed() { return GetHandle() == nullptr; }

private:
    static DnCtl Ctl(DnCtl::Kind kind, unsigned id, const OsRect& r, uint32_t colour, const char* text) {
        DnCtl c;
        c.kind = kind;
        c.id = id;
        c.rect = r;
        c.colour = colour;
        c.text = text;
        return c;
    }
};

bool TaskEnded(uint32_t sequence, bool* failed) {
    EFileCliState state = FileCliGetTaskState(sequence);
    *failed = state == FILECLI_STATE_CONNECT_FAILURE;
    return state == FILECLI_STATE_DONE || *failed;
}

}  // namespace

bool DnSplashRun(bool install, bool image, bool /*update*/) {
    // The installer's screens are not part of this window: an install only updates.
    (void)install;
    bool acquired = false;
    if (!OsSdlIsHeld()) {
        if (!OsSdlAcquire())
            return false;
        acquired = true;
    }
    bool result = false;
    {
        CSplash dlg;
        if (dlg.Open(true)) {
            Phase phase = CONNECTING;
            uint32_t task = 0, companionTask = 0;
            uint32_t start = TimeGetMs();
            for (;;) {
                // What the user did since the last round, a bounded number of messages at a time.
                for (int i = 0; i < 32 && !dlg.WasClosed() && !dlg.IsDone(); ++i)
                    OsWindowPump(false);
                if (dlg.WasClosed() || dlg.IsDone())
                    break;
                bool failed = false;
                if (phase == CONNECTING) {
                    DownloadPump();
                    uint32_t programFileId = 0;
                    EFileCliState state = FileCliGetState(&programFileId);
                    double t = (double)(TimeGetMs() - start);
                    dlg.SetValue(DNDLG_ID_PROGRESS, (uint32_t)(4096.0 * (1.0 - exp(-t / CONNECT_EASE_MS))));
                    if (state == FILECLI_STATE_CONNECT_FAILURE && !programFileId) {
                        dlg.ShowFailure();
                        phase = ENDED;
                    } else if (state >= FILECLI_STATE_DONE) {
                        DownloadTrackBegin(false, false);
                        dlg.SetText(ID_STATUS, ConstTxtEmbGet(TEXT_DOWNLOADING));
                        s_screen = DNSPLASH_SCREEN_DOWNLOADING;
                        if (programFileId != ConstManifestGetProgramFileId()) {
                            task = IDownloadRequestProgram(&companionTask);
                            phase = PROGRAM;
                        } else {
                            task = IDownloadRequestStartupManifest(image);
                            phase = MANIFEST;
                        }
                    }
                } else if (phase == PROGRAM || phase == MANIFEST) {
                    DownloadProgress progress;
                    DownloadGetProgress(&progress);
                    dlg.SetValue(DNDLG_ID_PROGRESS, progress.value);
                    bool companionFailed = false;
                    if (phase == PROGRAM && TaskEnded(task, &failed) && TaskEnded(companionTask, &companionFailed)) {
                        uint32_t programFileId = 0;
                        FileCliGetState(&programFileId);
                        if (failed) {
                            dlg.ShowFailure();
                            phase = ENDED;
                        } else if (IDownloadWriteProgram(programFileId, image)) {
                            break;  // the new program runs: this process ends
                        } else {
                            task = IDownloadRequestStartupManifest(image);
                            phase = MANIFEST;
                        }
                    } else if (phase == MANIFEST && (!task || TaskEnded(task, &failed))) {
                        DownloadTrackEnd();
                        if (failed) {
                            dlg.ShowFailure();
                            phase = ENDED;
                        } else {
                            dlg.SetValue(DNDLG_ID_PROGRESS, DNTRACK_VALUE_MAX);
                            dlg.Idle();
                            // An image download ends the program once its files are in.
                            result = !image;
                            break;
                        }
                    }
                }
                dlg.Idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            dlg.Destroy();
        }
    }
    if (acquired)
        OsSdlRelease();
    return result;
}
