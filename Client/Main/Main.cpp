#include "Client/Main/Main.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeWatchdog.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/OsArgs.h"
#include "Base/Os/Linux/Exe/OsLocale.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsQuitSignal.h"
#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Os/Linux/OsPatch.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/Url.h"
#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Const/Tool/ConstText.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnBloat.h"
#include "Client/Download/DnCtl.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Main/MainCli.h"
#include "Client/Main/MainDrive.h"
#include "Client/Main/MainInst.h"
#include "Client/Main/MainSettings.h"
#include "Client/Main/MainTick.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Comm/CommCli.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Param/Param.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrApi.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Ui/UiRoot.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Agent/AgApi.h"
#include "Net/Cli/GcAgent.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtRec.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Text/TextContext.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/DiagLib/Linux/DiagLib.h"
#include "Net/FileCli/FcApi.h"

// The error reporter's ten texts are embedded texts 42 to 51; the installer's fifteen, 27 to 41.
constexpr unsigned TEXT_ERROR_REPORT_FIRST = 42;
constexpr unsigned ERROR_REPORT_TEXTS = 10;
constexpr unsigned TEXT_INSTALL_FIRST = 27;
// The command-line flag that selects the OpenGL ES driver; no switch names it.
constexpr uint32_t PARAM_FLAG_GLES = 11;
// The sound data files in the local archive.
constexpr uint32_t SOUND_CATEGORY_FILE_ID = 175192;
constexpr uint32_t SOUND_REVERB_FILE_ID = 175191;
// Global sound variables the switches set for the FMOD device.
constexpr uint32_t SND_VAR_ASIO = 0x30027BEA;
constexpr uint32_t SND_VAR_WINMM = 0x30311CD0;
constexpr uint32_t SND_VAR_FAST_BUFFER = 0x636FFF0F;
// The background frame-rate limit; 0 asks for none.
constexpr unsigned BACKGROUND_FPS = 60;
// The longest a quit waits for the game server to end the link after the leave, and the
// step of that wait.
constexpr unsigned MAIN_LEAVE_WAIT_MS = 1000;
constexpr unsigned MAIN_LEAVE_POLL_MS = 5;
constexpr float UPDATE_POLL_SECONDS = 0.01f;

static LogQueue* s_mainLog;
static unsigned s_logFile;
static bool s_downloadStarted;
static bool s_created;
static bool s_gameStarted;
static bool s_netStarted;
static bool s_prefStarted;
static bool s_uiStarted;
static bool s_foreground;
static uint32_t s_lastProgressId;
static MainCliRecord s_loginRecord;
static int s_exitCode = MAIN_EXIT_OK;

void MainQuit(bool failed) {
    if (failed)
        s_exitCode = MAIN_EXIT_FAILED;
    EventQuit();
}

int MainGetExitCode() {
    return s_exitCode;
}

// The platform's own progress display (a taskbar bar elsewhere); this platform has none.
static void MainReportProgress(unsigned phase, unsigned percent, uint32_t a, uint32_t b, uint32_t c) {
    (void)phase;
    (void)percent;
    (void)a;
    (void)b;
    (void)c;
}

uint32_t HashComputeBytes(const void* bytes, unsigned count) {
    return HashTableBytes(HASH_KEY_VAL_SEED, bytes, count);
}

void MainSetInstallTexts() {
    static const char* s_texts[IN_STRINGS];
    for (unsigned i = 0; i < IN_STRINGS; ++i)
        s_texts[i] = ConstTxtEmbGet(TEXT_INSTALL_FIRST + i);
    InInstallInit(s_texts);
}

static void SetErrorReportTexts() {
    for (unsigned i = 0; i < ERROR_REPORT_TEXTS; ++i) {
        char16_t text[1024];
        StrUtf8ToUtf16(text, 1024, ConstTxtEmbGet(TEXT_ERROR_REPORT_FIRST + i));
        EdErrorSetText(i, text);
    }
}

// The file in the program's folder named after the product, with this extension.
static bool ProgramFolderFile(const char16_t* extension, char16_t* path) {
    char16_t program[MAX_PATH];
    if (!PathGetProgramName(program, MAX_PATH))
        return false;
    const char16_t* name = PathFindFileName(program);
    StrPrintf(path, MAX_PATH, u"%.*s%s%s", (int)(name - program), program, ProductGetShortName(), extension);
    return true;
}

static void RunDiagnostics() {
    char16_t folder[MAX_PATH];
    OsGetUserDataFolder(MAX_PATH, folder);
    char16_t report[MAX_PATH];
    StrPrintf(report, MAX_PATH, u"%s\\%s", folder, DiagGetLogFileName());
    // Without a display the same run goes on headless.
    bool ran = OsSdlHasDisplay() && DiagLibRunDialog(report);
    if (!ran && !DiagLibRun(report)) {
        LogWriteW(LOG_TYPE_ERROR, u"The network diagnostics could not write %s", report);
        s_exitCode = MAIN_EXIT_FAILED;
    }
}

static void CreateAppContext() {
    char16_t file[EVENT_RECORD_NAME_CHARS];
    switch (EvtRecGetRequest(file, EVENT_RECORD_NAME_CHARS)) {
        case EVT_REC_REQUEST_PLAYBACK:
            EventCreatePlaybackContext(MainAppCreate, file);
            break;
        case EVT_REC_REQUEST_RECORD:
            EventCreateAppContext(MainAppCreate, 0, nullptr, file);
            break;
        default:
            EventCreateAppContext(MainAppCreate, 0, nullptr, nullptr);
            break;
    }
}

// The state modules' slots and message tables: before the application context, whose
// property context builds the slots, and before the first game connection.
static void RegisterStateModules() {
    TradeCliRegisterSlot();
    TradeCliRegisterMessages();
    MissionCliRegisterSlot();
    MissionCliRegisterMessages();
    CharCliRegisterSlot();
    CharCliRegisterMessages();
    ItemCliRegisterSlot();
    ItemCliRegisterMessages();
    CinematicCliRegisterSlot();
    CinematicCliRegisterMessages();
    GadgetCliRegisterSlot();
    GadgetCliRegisterMessages();
    PartyCliRegisterSlot();
    PartyCliRegisterMessages();
    GuildCliRegisterSlot();
    GuildCliRegisterMessages();
    AccountCliRegisterSlot();
    AccountCliRegisterMessages();
    CommCliRegisterMessages();
    GcAgentRegister();
}

void MainStartup() {
    OsSetCurrentToProgramFolder();
    UrlSetLanguage(OsGetUserLanguage());
    SetErrorReportTexts();
    MainSettingsApplyMailServer();
    WatchdogStart(WATCHDOG_FLAG_KEY_CHORD, 0);
    ParamParse();

    s_mainLog = LogQueueCreate(0);
    if (ParamGetFlag(PARAM_LOG)) {
        char16_t path[MAX_PATH];
        if (ProgramFolderFile(u".log", path))
            s_logFile = LogFileOpen(path);
    }
    LogWrite(LOG_TYPE_DEBUG, "Tarnwold build %u starting", RtlGetBuildId());

    if (ParamGetFlag(PARAM_EXIT)) {
        // No context exists yet: the quit sets the exit event at once.
        MainQuit(false);
        return;
    }

    // The input method layer must own the keys before SDL starts for the first window.
    ImeInit();

    MainSetInstallTexts();
    char16_t userData[MAX_PATH];
    InGetUserDataPath(userData, MAX_PATH);
    // Without one the program's own folder stays the place for reports.
    if (userData[0]) {
        OsSetUserDataFolder(userData);
        EdErrorSetDumpFolder(userData);
    }

    if (ParamGetFlag(PARAM_DIAG)) {
        RunDiagnostics();
        MainQuit(false);
        return;
    }

    bool failed = false;
    if (!MainInstCheck(0, &failed)) {
        MainQuit(failed);
        return;
    }

    const char16_t* authSrv = ParamGetString(PARAM_AUTHSRV);
    if (authSrv[0] && !NetGameClientSetAuthServer(authSrv))
        LogWriteW(LOG_TYPE_ERROR, u"The authentication server \"%s\" is no host[:port]; the default stays", authSrv);
    MainSettingsApplyKeyBlock();

    s_downloadStarted = true;
    DownloadSetMode(true);
    if (!DownloadInit()) {
        // A failed initialisation holds nothing for the shutdown to release.
        s_downloadStarted = false;
        MainQuit(true);
        return;
    }

    AccountCliMarkStartup();
    // From here on a termination request from outside quits the way closing the window
    // does; before, it ends the process the system's way.
    OsQuitSignalInstall(EventQuit);
    RegisterStateModules();
    MainTickInstall();
    MainDriveInstall();
    CreateAppContext();
}

void MainShutdown() {
    if (s_downloadStarted) {
        s_downloadStarted = false;
        DownloadShutdown();
    }
    if (s_mainLog) {
        LogQueueDestroy(s_mainLog);
        s_mainLog = nullptr;
    }
    if (s_logFile) {
        LogFileClose(s_logFile);
        s_logFile = 0;
    }
    // The media-center shell and the restart with raised rights have no form here.
}

int ProgramMain(int argc, char** argv) {
    // First: started as the crash dialog of another run, the process shows that and ends.
    EdErrorInstall();
    OsArgsSet(argc, argv);
    // Then the self-update's hand-over: the temporary copy puts itself in place and ends.
    if (!OsPatchContinue())
        return MAIN_EXIT_OK;
    // The timers here are precise without asking for a timer period.
    MainStartup();
    MainTickStart();
    IoRun();
    MainTickStop();
    MainShutdown();
    return s_exitCode;
}

// The application context.

static void SeedRandom() {
    uint64_t t = TimeGet64();
    uint32_t lo = (uint32_t)t;
    uint32_t hi = (uint32_t)(t >> 32);
    uint32_t a = (uint32_t)(t >> 10) ^ ~lo;
    uint32_t b = ~hi ^ lo;
    uint8_t bytesA[4] = {(uint8_t)a, (uint8_t)(a >> 8), (uint8_t)(a >> 16), (uint8_t)(a >> 24)};
    uint8_t bytesB[4] = {(uint8_t)b, (uint8_t)(b >> 8), (uint8_t)(b >> 16), (uint8_t)(b >> 24)};
    RandomSetSeeds(HashComputeBytes(bytesA, 4), HashComputeBytes(bytesB, 4));
}

void MainAppCreate(const EventHeader*, const void*) {
    if (s_created)
        return;
    s_created = true;
    EventSetHandler(EVENT_QUIT, MainOnQuit, 0);
    EventSetHandler(EVENT_ACTIVATE_APP, MainOnActivateApp, 0);
    EventSetHandler(EVENT_FOCUS_GAINED, MainOnFocusGained, 0);
    EventSetHandler(EVENT_FOCUS_LOST, MainOnFocusLost, 0);
    EventSetHandler(EVENT_TICK, MainOnTimeBase, 1);
    EventSetFrameRate(60);
    MainTickHoldPacing();
    SeedRandom();
    TextSetSecurityBits(CONST_TEXT_STRINGS, ConstTextGetSecurityBits());
    ModelSetRetainUnused(1);
    // The expansions register with the file client before it starts.
    DnBloatInstall();

    bool image = ParamGetFlag(PARAM_IMAGE) != 0;
    bool headless = ParamGetFlag(PARAM_NOPATCHUI) != 0;
    // The update window needs a display to be seen; without one the update runs as it does
    // with nopatchui.
    if (!headless && !OsSdlHasDisplay()) {
        LogWrite(LOG_TYPE_DEBUG, "No display for the update window: updating without it");
        headless = true;
    }
    if (headless) {
        DownloadStartSelfUpdate(image, 0);
        DownloadTrackBegin(false, false);
        LogWrite(LOG_TYPE_DEBUG, "Download progress: connecting");
        MainPollSelfUpdate(nullptr, nullptr);
        return;
    }
    bool install = !MainInstIsInstalled();
    bool repair = ParamGetFlag(PARAM_UPDATE) || ParamGetFlag(PARAM_REPAIR);
    unsigned nameFlags = ParamGetFlag(PARAM_FQDN) ? 1u : 0u;
    if (DownloadStartUpdate(install, image, repair, nameFlags)) {
        MainGameStart();
        return;
    }
    // The window ended the update: no server answered, or the user closed it, or the new
    // program or the image download took over.
    uint32_t programFileId = 0;
    MainQuit(FileCliGetState(&programFileId) == FILECLI_STATE_CONNECT_FAILURE);
}

void MainPollSelfUpdate(const EventHeader*, const void*) {
    unsigned state = DownloadPollHeadless();
    switch (state) {
        case DOWNLOAD_HEADLESS_FAILED:
            LogWrite(LOG_TYPE_ERROR, "Download failed, shutting down.");
            MainQuit(true);
            return;
        case DOWNLOAD_HEADLESS_PROGRAM_WRITTEN:
            LogWrite(LOG_TYPE_ERROR, "Executable patched, shutting down.");
            MainQuit(false);
            return;
        case DOWNLOAD_HEADLESS_COMPLETE:
            DownloadTrackEnd();
            MainGameStart();
            return;
        case DOWNLOAD_HEADLESS_CONNECTING:
            break;
        default: {
            DownloadProgress progress;
            DownloadGetProgress(&progress);
            if (progress.changeCode != s_lastProgressId || progress.percent == 100) {
                s_lastProgressId = progress.changeCode;
                unsigned phase = progress.kind >= 1 && progress.kind <= 5 ? progress.kind : 0;
                MainReportProgress(phase, progress.percent, (uint32_t)progress.bytes, progress.rate,
                                   progress.filesRemaining);
                if (state == DOWNLOAD_HEADLESS_PROGRAM)
                    LogWrite(LOG_TYPE_DEBUG, "Download executable progress: %u%%", progress.percent);
                else if (progress.filesRemaining == UINT32_MAX)  // not counted yet
                    LogWrite(LOG_TYPE_DEBUG, "Download manifest progress: %u%%", progress.percent);
                else
                    LogWrite(LOG_TYPE_DEBUG, "Download manifest progress: %s (%u%%)",
                             DnCtlFormatFiles(progress.filesRemaining).c_str(), progress.percent);
            }
            break;
        }
    }
    EventSetTimer(UPDATE_POLL_SECONDS, MainPollSelfUpdate, 0);
}

void IMainChooseSoundDevice() {
    if (ParamGetFlag(PARAM_NOSOUND)) {
        SndSetDeviceOption(SND_DEVICE_NONE);
    } else if (ParamGetFlag(PARAM_MUTE)) {
        SndSetDeviceOption(SND_DEVICE_MUTE);
    } else if (ParamGetFlag(PARAM_DSOUND)) {
        SndSetDeviceOption(SND_DEVICE_DSOUND);
    } else if (ParamGetFlag(PARAM_SNDASIO)) {
        SndSetGlobalVar(SND_VAR_ASIO, 1);
        SndSetDeviceOption(SND_DEVICE_FMOD);
    } else if (ParamGetFlag(PARAM_SNDWINMM)) {
        SndSetGlobalVar(SND_VAR_WINMM, 1);
        SndSetDeviceOption(SND_DEVICE_FMOD);
    } else if (ParamGetFlag(PARAM_SNDFASTBUF)) {
        SndSetGlobalVar(SND_VAR_FAST_BUFFER, 1);
    } else if (ParamGetFlag(PARAM_FMOD)) {
        SndSetDeviceOption(SND_DEVICE_FMOD);
    }
}

static NetGameClientOptions NetOptions() {
    // The client looks names up rooted unless told otherwise.
    ParamSetFlag(PARAM_FQDN, ParamGetFlag(PARAM_NOFQDN) ? 0 : 1);
    NetGameClientOptions options;
    options.port = FileCliGetPort();
    options.fqdn = ParamGetFlag(PARAM_FQDN) != 0;
    options.nativeLogin = ParamGetFlag(PARAM_NATIVELOGIN) != 0;
    // "host[:port]": the web gate takes the two apart.
    static char16_t s_portal[PARAM_STRING_CHARS];
    StrCopy(s_portal, ParamGetString(PARAM_PORTAL), PARAM_STRING_CHARS);
    if (s_portal[0]) {
        options.portal = s_portal;
        for (char16_t* p = s_portal + StrLen(s_portal); p > s_portal; --p) {
            if (p[-1] != u':')
                continue;
            unsigned port = 0;
            const char16_t* digit = p;
            for (; *digit >= u'0' && *digit <= u'9' && port <= 0xFFFF; ++digit)
                port = port * 10 + (unsigned)(*digit - u'0');
            if (!*digit && digit > p && port && port <= 0xFFFF) {
                p[-1] = 0;
                options.portalPort = port;
            }
            break;
        }
    }
    options.gles = ParamGetFlag(PARAM_FLAG_GLES) != 0;
    options.fmod = ParamGetFlag(PARAM_FMOD) != 0;
    return options;
}

static void StartSound() {
    IMainChooseSoundDevice();
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, SOUND_CATEGORY_FILE_ID);
    SndLoadCategories(path);
    MakeArchiveFilePath(path, SOUND_REVERB_FILE_ID);
    SndLoadReverbPresets(path);
    SndInitialize(0);
}

void MainGameStart() {
    s_gameStarted = true;
    LogWrite(LOG_TYPE_DEBUG, "Game start: composites");
    CompositeInit();
    // The agent views' sequence fallbacks, once per process.
    AvStartup();
    LogWrite(LOG_TYPE_DEBUG, "Game start: network client");
    if (!NetGameClientInit(NetOptions())) {
        LogWrite(LOG_TYPE_ERROR, "The network client did not start, shutting down.");
        NetGameClientShutdown();
        MainQuit(true);
        return;
    }
    s_netStarted = true;
    // The mission client takes the network client's travel, connect and link-end events.
    MissionCliAttach();
    LogWrite(LOG_TYPE_DEBUG, "Game start: preferences");
    // The interface owns the value tables of some preferences; their defaults need them.
    PrefConstSetMappingProc(UiPrefGetAllowedValues);
    PrefInit();
    s_prefStarted = true;
    MainCliGetLoginParams(&s_loginRecord);
    LogWrite(LOG_TYPE_DEBUG, "Game start: user interface root");
    if (!UiInit(s_loginRecord)) {
        // The context goes on without the rest of the game; the user ends it.
        LogWrite(LOG_TYPE_ERROR, "The user interface did not start");
        s_exitCode = MAIN_EXIT_FAILED;
        return;
    }
    s_uiStarted = true;
    LogWrite(LOG_TYPE_DEBUG, "Game start: sound");
    StartSound();
    LogWrite(LOG_TYPE_DEBUG, "Game start: user interface");
    UiCreateRoot();
    if (ParamGetFlag(PARAM_LODFULL)) {
        ModelForceFullDetail(true);
        ModelSuppressImpostors(true);
    }
    // The update window, when one stayed up for the hand-over, goes now.
    DownloadCloseDialog();
    MainReportProgress(6, 100, 0, 0, 0);
    LogWrite(LOG_TYPE_DEBUG, "Game started");
}

// The game server hears the leave and is given a moment to end the link itself, as it is
// expected to (no tick is left to run the leave's own close timer); then the link is closed in
// any case. So the game link has ended before the network client's end closes the
// authentication link.
static void MainLeaveGameServer() {
    NetGameClientDisconnect(false);
    for (unsigned waited = 0; waited < MAIN_LEAVE_WAIT_MS && GcConnIsOpen(GC_PROTOCOL_GAME); waited += MAIN_LEAVE_POLL_MS)
        IoSleep(MAIN_LEAVE_POLL_MS);
    NetGameClientDisconnect(true);
}

void MainOnQuit(const EventHeader*, const void*) {
    LogWrite(LOG_TYPE_DEBUG, "Quit");
    if (s_prefStarted) {
        PrefFlush();
        PrefShutdown();
        s_prefStarted = false;
    }
    // A game still joined leaves while the interface is up, as a closed link leaves it.
    if (s_netStarted) {
        MainLeaveGameServer();
        MissionCliDetach();
    }
    if (s_uiStarted) {
        UiShutdown();
        s_uiStarted = false;
    }
    AgentDestroyAll(true);
    if (s_netStarted) {
        NetGameClientShutdown();
        s_netStarted = false;
    }
    CompositeShutdown();
    ModelShutdown();
    SndResetState();
}

void MainSetForeground(bool active) {
    if (active == s_foreground)
        return;
    s_foreground = active;
    SndSetForeground(active);
    UiApplyFrameRateLimit(active ? 0 : BACKGROUND_FPS);
}

void MainOnActivateApp(const EventHeader* header, const void* data) {
    // A device in a mode of its own answers activation itself.
    if (header->bytes < 4 || (GrDeviceExists() && GrDeviceGetMode(nullptr)))
        return;
    MainSetForeground(EventGetU32(data, 0) != 0);
}

void MainOnFocusLost(const EventHeader*, const void*) {
    if (!s_foreground)
        return;
    s_foreground = false;
    SndSetForeground(false);
    UiApplyFrameRateLimit(BACKGROUND_FPS);
}

void MainOnFocusGained(const EventHeader*, const void*) {
    if (s_foreground)
        return;
    s_foreground = true;
    SndSetForeground(true);
    UiApplyFrameRateLimit(0);
}

void MainOnTimeBase(const EventHeader* header, const void* data) {
    MainTickOnTick();
    MainDriveOnTick();
    if (!s_gameStarted || header->bytes < 4)
        return;
    UiApplyFrameRateLimit(s_foreground ? 0 : BACKGROUND_FPS);
    MainTickHoldPacing();
    AgentUpdate(EventGetU32(data, 0));
}
