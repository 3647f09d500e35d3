#include "Client/Ui/UiRoot.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Alert/Alert.h"
#include "Client/Chat/ChatFilter.h"
#include "Client/Chat/ChatLog.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Const/Programmer/ConstFont.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Const/Programmer/ConstTxtStyle.h"
#include "Client/Download/DnApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Dialog/DlgOptions.h"
#include "Client/Ui/Game/GmApi.h"
#include "Client/Ui/Game/GmContext.h"
#include "Client/Ui/Game/Hud/DnStat.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiFrameQueue.h"
#include "Client/Ui/UiIcon.h"
#include "Client/Ui/UiGameMenu.h"
#include "Client/Ui/UiInput.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiScreen.h"
#include "Client/Ui/UiMockDevice.h"
#include "Client/Ui/UiServices.h"
#include "Client/Ui/UiStartupData.h"
#include "Client/Ui/UiWindowButton.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Model/ModelEffect.h"
#include "Net/Msg/MsgPerf.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <string.h>
#include <string>
#include <vector>

// Display metrics.
enum : uint32_t {
    GR_METRIC_DEPTH = 0,
    GR_METRIC_GAMMA = 4,
    GR_METRIC_MULTI_SAMPLE = 5,
    GR_METRIC_POS_X = 6,
    GR_METRIC_POS_Y = 7,
    GR_METRIC_REFRESH_RATE = 8,
    GR_METRIC_TEX_FILTER = 12,
    GR_METRIC_TEXTURE_LOD = 13,
    GR_METRIC_VERTICAL_SYNC = 15,
    GR_METRIC_BORDERLESS = 16,
    GR_METRIC_DEVICE_ID = 17,
    GR_METRIC_VENDOR_ID = 18,
    GR_METRIC_REFRESH = 22,
};
// Pacing bounds: no request means the most, and never fewer than the least.
constexpr unsigned FPS_MOST = 400;
constexpr unsigned FPS_LEAST = 15;
constexpr unsigned REFRESH_DEFAULT = 60;
// The command-line flag that asks for the second device kind.
constexpr uint32_t PARAM_FLAG_DEVICE_KIND = 11;
constexpr uint32_t UI_DEVICE_DEPTH = 24;
constexpr uint32_t UI_NO_SHADER_CAPS = 0x3008000;
constexpr uint32_t UI_URL_GRAPHICS_FAILURE = 1;
constexpr uint32_t UI_URL_UNSUPPORTED_CARD = 2;
constexpr uint32_t UI_URL_DRIVER_ERROR = 6;
constexpr unsigned TXT_EMB_CONTINUE = 56;
constexpr unsigned TXT_EMB_UNSUPPORTED_CARD = 57;
constexpr unsigned TXT_EMB_DRIVER_ERROR = 58;
constexpr unsigned TXT_EMB_NO_3D = 59;
static const char16_t UI_TITLE[] = u"Tarnwold Quellane";
// The game's form file, input settings and gamepad pointer art: files of the install, named
// below the program's own folder (where the program and its data archive live), never below
// the file system's root or the current folder.
static const char16_t UI_FORM_FILE[] = u"Forms\\UiForms.ini";
static const char16_t UI_INPUT_FILE[] = u"Forms\\UiInput.ini";
static const char16_t UI_GAMEPAD_CURSOR_ART[] = u"Art\\UiGamepadCursor.tga";

bool IUiProgramFile(const char16_t* name, char16_t* dest, unsigned destChars) {
    char16_t program[MAX_PATH];
    if (!PathGetProgramName(program, MAX_PATH)) {
        LogWriteW(LOG_TYPE_ERROR, u"The program's folder is not known; %s is not read", name);
        return false;
    }
    int folderChars = (int)(PathFindFileName(program) - program);
    if ((unsigned)folderChars + StrLen(name) + 1 > destChars) {
        LogWriteW(LOG_TYPE_ERROR, u"The path of %s is too long", name);
        return false;
    }
    StrPrintf(dest, destChars, u"%.*s%s", folderChars, program, name);
    return true;
}

static UiContext* s_context;
static MainCliRecord s_loginRecord;
// The password switch's text until the first automatic log-in takes it.
static char16_t s_password[MAIN_CLI_PASSWORD_CHARS];
static const UiMockDevice* s_mock;
static HGrDevice s_device;  // the device UiInit made, closed at shutdown
// Without a display nobody could see or answer an alert: the log carries it, and a question
// is answered no.
static void UiAlertShow(const char* message, unsigned urlId) {
    if (OsSdlHasDisplay())
        AlertShow(message, urlId);
    else
        LogWrite(LOG_TYPE_ERROR, "%s", message);
}

static bool UiAlertAsk(const char* message, const char* second, unsigned urlId) {
    if (OsSdlHasDisplay())
        return AlertAsk(message, second, urlId);
    LogWrite(LOG_TYPE_ERROR, "%s %s", message, second);
    return false;
}

static UiAlertShowFunc s_alertShow = UiAlertShow;
static UiAlertAskFunc s_alertAsk = UiAlertAsk;

// Mock devices.

static const UiMockDevice s_mockDevices[] = {
    {u"SteamDeck", 1280, 800, 96, 2, 1, nullptr},
};

const UiMockDevice* UiMockDeviceFind(const char16_t* name) {
    if (!name || !name[0])
        return nullptr;
    for (const UiMockDevice& row : s_mockDevices)
        if (!StrCmpI(row.name, name))
            return &row;
    return nullptr;
}

static bool s_forceDevice;

bool IUiForceDevice() {
    return s_forceDevice;
}

void IUiSetForceDevice(bool force) {
    s_forceDevice = force;
}

void UiShowAlert(const char* message, unsigned urlId) {
    s_alertShow(message, urlId);
}

void IUiSetAlerts(UiAlertShowFunc show, UiAlertAskFunc ask) {
    s_alertShow = show ? show : UiAlertShow;
    s_alertAsk = ask ? ask : UiAlertAsk;
}

// The context.

static void UiContextCreate() {
    ASSERT(!s_context);
    s_context = new UiContext;
    MemZero(s_context, sizeof(*s_context));
    s_context->startMinute = s_context->lastNoticeMinute = TimeGetMinutes();
    UiDistrictCountsCreate();
    GmContextCreate();
}

static void UiContextDestroy() {
    GmContextDestroy();
    UiDistrictCountsDestroy();
    delete s_context;
    s_context = nullptr;
}

const MainCliRecord* UiLoginRecordGet() {
    return &s_loginRecord;
}

bool UiLoginTakePassword(char16_t* out, unsigned chars) {
    ASSERT(out && chars);
    out[0] = 0;
    if (!s_password[0])
        return false;
    StrCopy(out, s_password, chars);
    MemZero(s_password, sizeof(s_password));
    return true;
}

UiContext* UiContextGet() {
    return s_context;
}

void UiContextSetSession(const uint32_t key[4]) {
    ASSERT(s_context);
    if (!memcmp(s_context->sessionKey, key, sizeof(s_context->sessionKey)))
        return;
    UiDistrictCountsReset();
    GmContextReset();
    memcpy(s_context->sessionKey, key, sizeof(s_context->sessionKey));
    s_context->startMinute = s_context->lastNoticeMinute = TimeGetMinutes();
}

// The device.

struct DisplayMode {
    uint32_t width, height, depth;
    std::vector<uint32_t> refresh;  // sorted, no duplicates
};

static std::vector<DisplayMode> EnumModes() {
    std::vector<DisplayMode> modes;
    uint32_t width, height, depth, refresh;
    for (uint32_t i = 0; GrDeviceEnumDisplayMode(0, 0, i, &width, &height, &depth, &refresh); ++i) {
        DisplayMode* mode = nullptr;
        for (DisplayMode& m : modes)
            if (m.width == width && m.height == height && m.depth == depth)
                mode = &m;
        if (!mode) {
            modes.push_back({width, height, depth, {}});
            mode = &modes.back();
        }
        auto at = mode->refresh.begin();
        while (at != mode->refresh.end() && *at < refresh)
            ++at;
        if (at == mode->refresh.end() || *at != refresh)
            mode->refresh.insert(at, refresh);
    }
    return modes;
}

static void SetBoth(HGrDevice device, uint32_t metric, uint32_t value) {
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, metric, value);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, metric, value);
}

HGrDevice UiCreateDevice(bool safeMode, const UiMockDevice* mock) {
    uint32_t kind = ParamGetFlag(PARAM_FLAG_DEVICE_KIND) ? (uint32_t)GR_INTERFACE_GLES : 0;
    HGrDevice device = GrDeviceCreate(kind, 0, nullptr);
    if (!device)
        return nullptr;
    std::vector<DisplayMode> modes = EnumModes();
    uint32_t width = PrefGetValue(PREF_VALUE_SCREEN_SIZE_X);
    uint32_t height = PrefGetValue(PREF_VALUE_SCREEN_SIZE_Y);
    uint32_t refresh = 0;
    const DisplayMode* wanted = nullptr;
    for (const DisplayMode& m : modes)
        if (m.width == width && m.height == height && m.depth == UI_DEVICE_DEPTH)
            wanted = &m;
    if (!wanted || safeMode) {
        width = 800;
        height = 600;
    } else {
        uint32_t preferred = PrefGetValue(PREF_VALUE_REFRESH);
        for (uint32_t r : wanted->refresh)
            if (r == preferred)
                refresh = preferred;
    }
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_POS_X, PrefGetValue(PREF_VALUE_WINDOW_POS_X));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_POS_Y, PrefGetValue(PREF_VALUE_WINDOW_POS_Y));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH,
                          mock ? mock->width : PrefGetValue(PREF_VALUE_WINDOW_SIZE_X));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT,
                          mock ? mock->height : PrefGetValue(PREF_VALUE_WINDOW_SIZE_Y));
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_HEIGHT, height);
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_REFRESH_RATE, refresh);
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_DEPTH, UI_DEVICE_DEPTH);
    SetBoth(device, GR_METRIC_GAMMA, PrefGetValue(PREF_VALUE_FULLSCREEN_GAMMA));
    SetBoth(device, GR_METRIC_VERTICAL_SYNC, PrefGetFlag(PREF_FLAG_VERTICAL_SYNC));
    SetBoth(device, GR_METRIC_MULTI_SAMPLE, (uint32_t)PrefGetEnum(PREF_ENUM_MULTI_SAMPLE));
    SetBoth(device, GR_METRIC_SHADER_QUALITY, (uint32_t)PrefGetEnum(PREF_ENUM_SHADER_QUALITY));
    SetBoth(device, GR_METRIC_TEX_FILTER, PrefGetValue(PREF_VALUE_TEX_FILTER_MODE));
    GrDeviceSetTitle(device, UI_TITLE);

    bool fullScreenFirst =
        ParamGetFlag(PARAM_MCE) || (!mock && !PrefGetFlag(PREF_FLAG_WINDOWED) && !ParamGetFlag(PARAM_WINDOWED));
    if (fullScreenFirst) {
        GrDeviceSetMode(device, GR_MODE_FULL_SCREEN);
        if (GrDeviceValidate(device))
            return device;
    }
    if (PrefGetFlag(PREF_FLAG_WINDOWED_FULLSCREEN)) {
        PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, 2);
        PrefSetFlag(PREF_FLAG_WINDOWED_FULLSCREEN, false);
    }
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS, PrefGetValue(PREF_VALUE_SCREEN_BORDERLESS));
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    if (GrDeviceValidate(device))
        return device;

    // The ladder of modes nearly every display offers.
    static const uint32_t s_ladder[][3] = {{1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16}, {640, 480, 16}};
    SetBoth(device, GR_METRIC_MULTI_SAMPLE, 0);
    GrDeviceSetMode(device, GR_MODE_FULL_SCREEN);
    GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_REFRESH_RATE, 0);
    for (const uint32_t* step : s_ladder) {
        GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH, step[0]);
        GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_HEIGHT, step[1]);
        GrDeviceSetModeMetric(device, GR_MODE_FULL_SCREEN, GR_METRIC_DEPTH, step[2]);
        if (GrDeviceValidate(device))
            return device;
    }
    HandleClose(device);
    return nullptr;
}

// The graphics-card tables: {vendor, first device, last device}.
struct CardRange {
    uint32_t vendor, first, last;
};
static const CardRange s_cardsAlways[] = {
    {0x10DE, 0x0020, 0x0020}, {0x10DE, 0x0028, 0x002D}, {0x10DE, 0x002E, 0x002F},
    {0x10DE, 0x00A0, 0x00A0}, {0x5333, 0x8A26, 0x8A26}, {0x5333, 0x8D04, 0x8D04},
};
static const CardRange s_cardsOnce[] = {
    {0x1002, 0x4337, 0x4337}, {0x1002, 0x4C59, 0x4C5A}, {0x1002, 0x4C57, 0x4C57}, {0x1002, 0x5159, 0x515A},
    {0x1002, 0x5144, 0x5144}, {0x1002, 0x5157, 0x5157}, {0x8086, 0x7800, 0x7800}, {0x8086, 0x7120, 0x712A},
    {0x8086, 0x1132, 0x1132}, {0x8086, 0x2562, 0x2562}, {0x8086, 0x3582, 0x3582}, {0x8086, 0x2572, 0x2572},
    {0x10DE, 0x0100, 0x010F}, {0x10DE, 0x0110, 0x011F}, {0x10DE, 0x0150, 0x015F},
};

template <size_t N>
static bool InTable(const CardRange (&table)[N], uint32_t vendor, uint32_t device) {
    for (const CardRange& r : table)
        if (r.vendor == vendor && device >= r.first && device <= r.last)
            return true;
    return false;
}

uint32_t UiCardTableMatch(uint32_t vendor, uint32_t device) {
    if (InTable(s_cardsAlways, vendor, device))
        return UI_CARD_WARN_ALWAYS;
    if (InTable(s_cardsOnce, vendor, device))
        return UI_CARD_WARN_ONCE;
    return UI_CARD_OK;
}

bool UiCardCheck(HGrDevice device) {
    uint32_t id = GrDeviceGetMetric(device, GR_METRIC_DEVICE_ID);
    uint32_t vendor = GrDeviceGetMetric(device, GR_METRIC_VENDOR_ID);
    bool warn = InTable(s_cardsAlways, vendor, id);
    if (!warn && id != PrefGetValue(PREF_VALUE_LAST_DEVICE)) {
        // Stored before the check, so a card is warned about once.
        PrefSetValue(PREF_VALUE_LAST_DEVICE, id);
        warn = InTable(s_cardsOnce, vendor, id);
    }
    if (!warn)
        return true;
    HOsWindow window = (HOsWindow)(uintptr_t)GrDeviceGetWindow(device);
    if (window)
        OsWindowMinimize(window);
    if (s_alertAsk(ConstTxtEmbGet(TXT_EMB_UNSUPPORTED_CARD), ConstTxtEmbGet(TXT_EMB_CONTINUE),
                   UI_URL_UNSUPPORTED_CARD)) {
        if (window)
            OsWindowRestore(window);
        if (GrDeviceValidate(device))
            return true;
    }
    return false;
}

static std::string AlertText(unsigned textEmb, const char* followed) {
    return std::string(ConstTxtEmbGet(textEmb)) + "\n\n" + followed;
}

static void UiDriverErrorHandler(const EventHeader*, const void*) {
    s_alertShow(AlertText(TXT_EMB_DRIVER_ERROR, "Clicking on the URL below will open a web page with more information.")
                    .c_str(),
                UI_URL_DRIVER_ERROR);
    LogWrite(LOG_TYPE_ERROR, "Driver internal error encountered.");
    EventContextQuit();
}

// Start-up.

static void InitLanguages() {
    int32_t text = (int32_t)PrefGetValue(PREF_VALUE_LANGUAGE);
    if (!UiLanguageTrySet(text, LANGUAGE_USE_TEXT, nullptr))
        for (int32_t l = 0; l <= 10 && !UiLanguageTrySet(l, LANGUAGE_USE_TEXT, nullptr); ++l) {
        }
    int32_t audio = PrefGetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT) ? text
                                                                      : (int32_t)PrefGetValue(PREF_VALUE_LANGUAGE_AUDIO);
    if (!UiLanguageTrySet(audio, LANGUAGE_USE_AUDIO, nullptr))
        for (int32_t l = 0; l <= 10 && !UiLanguageTrySet(l, LANGUAGE_USE_AUDIO, nullptr); ++l) {
        }
    UiLanguageRegisterFiles();
}

static void InitSound(const MainCliRecord& r) {
    SndSetMasterScale((float)r.values[2] / 100.0f);
    SndSetTypeVolume(3, (float)r.values[3] / 100.0f);  // music
    SndSetTypeVolume(0, (float)r.values[4] / 100.0f);  // background
    SndSetTypeVolume(1, (float)r.values[6] / 100.0f);  // effect
    SndSetTypeVolume(4, (float)r.values[5] / 100.0f);  // dialog
    SndSetTypeVolume(2, (float)r.values[7] / 100.0f);  // interface
    SndSetChannelsPref((int)r.values[8]);
    SndSetForceStereo(r.soundOptimizeStereo != 0);
    SndSetHardware3d(r.soundHardware3d != 0);
    SndSetReverbEnabled(r.soundEax != 0);
    SndSetOpenAL(r.soundSoftware3d != 0);
    SndSetBackgroundSound(r.soundGlobalFocus != 0);
}

static void InitFonts() {
    const ConstCharRange* ranges = ConstFontGetCharRanges();
    FrameFontRange frameRanges[CONST_FONT_RANGES];
    for (unsigned i = 0; i < CONST_FONT_RANGES; ++i)
        frameRanges[i] = {ranges[i].first, ranges[i].end};
    for (unsigned i = 0; i < CONST_FONTS; ++i) {
        const ConstFontData* row = ConstFontGet(i);
        FrameFontRegister(row->language, row->face, row->style, (int32_t)row->flag, {row->height, row->size},
                          CONST_FONT_RANGES, row->files, frameRanges, row->extra);
    }
    for (unsigned i = 0; i < CONST_TEXT_STYLES; ++i) {
        const ConstTextStyle* style = ConstTxtStyleGet(i);
        FrameRegisterTextStyle(style->id, style->fontStyle, style->flags, ConstTxtStyleGetColor(*style),
                               style->name && style->name[0] ? style->name : nullptr);
    }
}

// Steps after the device exists.
static bool InitOnDevice(HGrDevice device) {
    if (!UiCardCheck(device)) {
        if (device == s_device) {
            HandleClose(device);
            s_device = nullptr;
        }
        EventContextQuit();
        return false;
    }
    EventSetHandler(EVENT_DRIVER_ERROR, UiDriverErrorHandler, 0);
    GrDeviceSetDefault(device);
    if (ParamGetFlag(PARAM_NOSHADERS))
        GrDeviceDisableCaps(device, UI_NO_SHADER_CAPS);
    if (!FrameSystemIsInitialized())
        FrameSystemInit(device);
    if (s_mock)
        FrameSetDpiScaling(true, s_mock->dpi);
    else
        FrameSetDpiScaling(PrefGetFlag(PREF_FLAG_DPI_SCALING), 0);
    InitLanguages();
    if (s_mock) {
        FrameSetInterfaceSize(s_mock->interfaceSize);
    } else if (GcPlatformIsSteamDeck()) {
        FrameSetInterfaceSize((int32_t)PrefGetValue(PREF_VALUE_MOBILE_UI_SCALE));
    } else {
        FrameSetInterfaceSize(PrefGetEnum(PREF_ENUM_UI_SCALE));
    }
    SndSetWindow(GrDeviceGetWindow(device));
    if (ParamGetFlag(PARAM_NOUI)) {
        FrameShowInterface(false);
        AvDisableDraw();
    }
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, ConstKeyGetDefaultTable());
    if (s_loginRecord.postProcess)
        PostProcSetEffectMask(PrefGetPostProcFlags());
    GmApiSetCameraFov((float)PrefGetValue(PREF_VALUE_CAMERA_FOV));
    GmApiSetCameraRotationSpeed((float)PrefGetValue(PREF_VALUE_CAMERA_ROTATION_SPEED) / 100.0f);
    InitSound(s_loginRecord);
    SetBoth(device, GR_METRIC_TEXTURE_LOD, s_loginRecord.values[0]);
    // Before any model is built: material sets keep pointers into the tables. The by-name
    // table stays empty.
    ModelEffectsLoad(MODEL_EFFECTS_UI_FILE_ID, nullptr);
    InitFonts();
    char16_t path[MAX_PATH];
    if (IUiProgramFile(UI_INPUT_FILE, path, MAX_PATH))
        UiLoadInputSettings(path);
    if (IUiProgramFile(UI_FORM_FILE, path, MAX_PATH))
        FrameLoadForms(path);
    return true;
}

// The chat log, chat edit line and friend list live from the interface's start to its end,
// outside the property context; their event handlers are the interface context's.
static void UiChatStartup() {
    ChatInit();
    FriendStartup();
}

static void UiChatShutdown() {
    FriendShutdown();
    ChatReset();
    ChatFilterReset();
}

static void KeepRecord(const MainCliRecord& record) {
    s_loginRecord = record;
    // The password goes to its one-shot holder; the kept record never holds it.
    memcpy(s_password, record.password, sizeof(s_password));
    s_password[MAIN_CLI_PASSWORD_CHARS - 1] = 0;
    MemZero(s_loginRecord.password, sizeof(s_loginRecord.password));
    s_mock = UiMockDeviceFind(ParamGetString(PARAM_MOCK));
}

bool UiInit(const MainCliRecord& record) {
    UiStartupDataInit();
    UiContextCreate();
    UiChatStartup();
    KeepRecord(record);
    // As the update does, a start without a display goes on without the game window.
    if (!OsSdlHasDisplay() && !IUiForceDevice()) {
        LogWrite(LOG_TYPE_DEBUG, "No display for the game window: the interface runs without it");
        return true;
    }
    // The game window is SDL's: this thread holds it from before the device (whose display
    // then belongs to the window system) to the end, as the device's last reference goes
    // only with the application context. A forced device without a display has no window.
    bool acquired = OsSdlHasDisplay() && !OsSdlIsHeld() && OsSdlAcquire();
    HGrDevice device = UiCreateDevice(record.keysHeld != 0, s_mock);
    if (!device && acquired)
        OsSdlRelease();
    if (!device) {
        s_alertShow(AlertText(TXT_EMB_NO_3D, "Click the URL below to open a web page with more information.").c_str(),
                    UI_URL_GRAPHICS_FAILURE);
        EventContextQuit();
        return false;
    }
    s_device = device;
    return InitOnDevice(device);
}

bool IUiInitOnDevice(const MainCliRecord& record, HGrDevice device) {
    UiStartupDataInit();
    UiContextCreate();
    UiChatStartup();
    KeepRecord(record);
    return InitOnDevice(device);
}

void UiShutdown() {
    EventRemoveHandler(EVENT_DRIVER_ERROR, UiDriverErrorHandler);
    SndSetWindow(nullptr);
    UiInputReleaseImages();
    if (FrameSystemIsInitialized()) {
        PostProcShutdown();
        FrameSystemShutdown();
    }
    UiFrameQueueShutdown();
    // The icon caches hold textures of the device: they go before it.
    UiIconShutdown();
    if (s_device) {
        HandleClose(s_device);
        s_device = nullptr;
    }
    UiChatShutdown();
    UiContextDestroy();
    UiStartupDataShutdown();
    MemZero(s_password, sizeof(s_password));
    IUiLanguageReset();
}

void UiCreateRoot() {
    if (!FrameSystemIsInitialized())
        return;
    const UiInputSettings* input = UiInputGetSettings();
    if (input->loaded) {
        int32_t d = input->cursorDiameter;
        char16_t art[MAX_PATH];
        if (IUiProgramFile(UI_GAMEPAD_CURSOR_ART, art, MAX_PATH))
            FrameGamepadSetCursorArt(art, d, d, d / 2, d / 2, (float)input->cursorOverlaySize);
    }
    FrameCreate(0, 0, 0, UiRootFrameProc, (uintptr_t)s_mock, u"Root");
    FrameSetForm(0, u"SCREEN");
}

// Frame pacing.

unsigned IUiComputeFrameRate(unsigned fps) {
    unsigned n = fps ? fps : FPS_MOST;
    bool device = GrDeviceExists();
    unsigned refresh = device ? GrDeviceGetMetric(nullptr, GR_METRIC_REFRESH) : 0;
    if (!refresh)
        refresh = REFRESH_DEFAULT;
    unsigned cap = 0;
    // Before the preferences start (or after they end) no limit is asked for.
    switch (PrefIsInitialized() ? PrefGetEnum(PREF_ENUM_FPS_LIMIT) : 0) {
        case 1:
            cap = 30;
            break;
        case 2:
            cap = 60;
            break;
        case 3:
            cap = refresh;
            break;
        default:
            break;
    }
    if (cap && n > cap)
        n = cap;
    if (!n || n > FPS_MOST)
        n = FPS_MOST;
    if (n < FPS_LEAST)
        n = FPS_LEAST;
    if (device && n >= refresh && GrDeviceGetMetric(nullptr, GR_METRIC_VERTICAL_SYNC))
        n = 0;
    if (uint32_t forced = ParamGetValue(PARAM_FPS))
        n = forced;
    return n;
}

void UiApplyFrameRateLimit(unsigned fps) {
    EventSetFrameRate(IUiComputeFrameRate(fps));
}

// The root frame.

constexpr uint32_t UI_KEY_NET_GRAPH = 41;
constexpr uint32_t UI_KEY_HIDE_INTERFACE = 72;
static unsigned s_count;
static uint32_t s_root;
// The performance graphs of the net-graph key: traffic, and ping for a game master.
static HGrPerfGraph s_netGraph;
static HGrPerfGraph s_pingGraph;
constexpr float UI_NET_GRAPH_SECONDS = 1;
static bool s_interfaceHidden;
static uint32_t s_promotion;

uint32_t UiRootGetFrame() {
    return s_root;
}

static void UiRootOnWindowMoved(const EventHeader*, const void*);

// Re-arms itself every second until the graphs go.
static void UiRootUpdateNetGraph(const EventHeader*, const void*) {
    if (!s_netGraph)
        return;
    const float traffic[2] = {(float)MsgPerfGetRate(0), (float)MsgPerfGetRate(1)};
    GrPerfGraphUpdate(s_netGraph, traffic);
    if (s_pingGraph) {
        unsigned last = 0, average = 0;
        NetGameClientGetPing(&last, &average);
        const float ping[2] = {(float)last, (float)average};
        GrPerfGraphUpdate(s_pingGraph, ping);
    }
    EventSetTimer(UI_NET_GRAPH_SECONDS, UiRootUpdateNetGraph, 0);
}

static void RootToggleNetGraph() {
    bool on = !GrDeviceGetDebugMode(nullptr);
    GrDeviceSetDebugMode(nullptr, on ? 1 : 0);
    if (!on || s_netGraph)
        return;
    static const char16_t* const s_trafficNames[] = {u"Bytes in", u"Bytes out"};
    static const uint32_t s_trafficColors[] = {0xFFCDCD00, 0xFF00CDCD};
    static const float s_trafficRange[] = {0, 2000};
    s_netGraph = GrPerfGraphCreate(u"Network Traffic", 2, s_trafficNames, s_trafficColors, s_trafficRange, 0, nullptr);
    if (MissionCliIsGameMaster()) {
        static const char16_t* const s_pingNames[] = {u"Current", u"Average"};
        static const uint32_t s_pingColors[] = {0xFF00CDCD, 0xFFFFFF00};
        static const float s_pingRange[] = {0, 1000};
        s_pingGraph = GrPerfGraphCreate(u"Ping (ms)", 2, s_pingNames, s_pingColors, s_pingRange, 0, nullptr);
    }
    UiRootUpdateNetGraph(nullptr, nullptr);
}

static void RootCloseNetGraph() {
    if (!s_netGraph)
        return;
    EventKillTimer(UiRootUpdateNetGraph, 0);
    GrPerfGraphClose(s_netGraph);
    s_netGraph = nullptr;
    if (s_pingGraph) {
        GrPerfGraphClose(s_pingGraph);
        s_pingGraph = nullptr;
    }
}

bool UiRootIsNetGraphShown() {
    return s_netGraph != nullptr;
}

static void RootCreate(const FrameMsgHdr& hdr, const UiMockDevice* mock) {
    ASSERT(!s_count++);
    uint32_t root = s_root = hdr.frameId;
    EventSetHandler(EVENT_WINDOW_MOVED, UiRootOnWindowMoved, 0);
    s_interfaceHidden = false;
    s_promotion = 0;
    FrameRegisterKey(root, UI_KEY_SCREENSHOT, FRAME_KEY_FLAG_PRIORITY | FRAME_KEY_FLAG_ANY_MODIFIERS);
    FrameRegisterKey(root, UI_KEY_ALTERNATE_LANGUAGE, FRAME_KEY_FLAG_PRIORITY | FRAME_KEY_FLAG_ANY_MODIFIERS);
    FrameRegisterKey(root, UI_KEY_HIDE_INTERFACE, FRAME_KEY_FLAG_PRIORITY | FRAME_KEY_FLAG_CTRL | FRAME_KEY_FLAG_SHIFT);
    FrameRegisterKey(root, UI_KEY_NET_GRAPH, FRAME_KEY_FLAG_PRIORITY | FRAME_KEY_FLAG_SHIFT);
    for (uint32_t msg : {(uint32_t)UI_MSG_PLAYER_AGENT_RESET, (uint32_t)UI_MSG_AGENT_INIT_REPORTING,
                         (uint32_t)UI_MSG_SCREEN_CHANGE, (uint32_t)UI_MSG_GAME_LEAVE,
                         (uint32_t)UI_MSG_PREGAME_SCENE_READY, (uint32_t)UI_MSG_SCREEN_VIEW_CHANGED,
                         (uint32_t)UI_MSG_PROMOTION_LINK, (uint32_t)UI_MSG_ROOT_185, (uint32_t)FRAME_MSG_UPDATE})
        FrameRegisterMessage(root, msg);
    DnStatSetEnabled(true);
    FrameCreate(root, UI_WINDOW_BUTTON_STYLE_EXIT, UI_ROOT_CHILD_BTN_EXIT, UiWindowButtonProc, 0, u"BtnExit");
    FrameCreate(root, UI_WINDOW_BUTTON_STYLE_RESTORE, UI_ROOT_CHILD_BTN_RESTORE, UiWindowButtonProc, 0, u"BtnRestore");
    FrameCreate(root, UI_WINDOW_BUTTON_STYLE_MIN, UI_ROOT_CHILD_BTN_MIN, UiWindowButtonProc, 0, u"BtnMin");
    if (mock && mock->name)
        FrameCreate(root, FRAME_STYLE_OVERLAY, UI_ROOT_CHILD_MOCK_DEVICE, UiMockDeviceFrameProc, (uintptr_t)mock,
                    u"MockDevice");
    uint32_t game = FrameCreate(root, 0, UI_ROOT_CHILD_GAME, UiGameFrameProc, 0, u"Game");
    FrameSetLayer(game, -1);
    FrameSubclass(root, UiGlobalKeyFrameProc, 0);
    FrameSetForm(root, u"UiRoot");
    for (uint32_t msg : {(uint32_t)UI_MSG_GUILD_INFO, (uint32_t)UI_MSG_GUILD_CHANGED, (uint32_t)UI_MSG_GUILD_MEMBER_ADDED,
                         (uint32_t)UI_MSG_GUILD_MEMBER_REMOVED, (uint32_t)UI_MSG_GUILD_MEMBER_UPDATE,
                         (uint32_t)UI_MSG_PARTY_CLIENT_READY, (uint32_t)UI_MSG_PARTY_PLAYER_ADDED,
                         (uint32_t)UI_MSG_PARTY_PLAYER_REMOVED, (uint32_t)UI_MSG_OPEN_URL,
                         (uint32_t)FRAME_MSG_ROOT_RESIZED, (uint32_t)FRAME_MSG_POSTED})
        FrameRegisterMessage(root, msg);
}

static void RootOnChildNotify(uint32_t root, const FrameNotification& n) {
    switch (n.childCode) {
    case UI_ROOT_CHILD_BTN_EXIT:
        if (n.code == FRAME_NOTIFY_EX)
            EventQuit();
        break;
    case UI_ROOT_CHILD_BTN_RESTORE:
        if (n.code == FRAME_NOTIFY_EX) {
            if (GrDeviceGetMode(nullptr) == GR_MODE_WINDOWED)
                GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS, 0);
            else
                GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
        }
        break;
    case UI_ROOT_CHILD_BTN_MIN:
        if (n.code == FRAME_NOTIFY_EX)
            if (HOsWindow window = (HOsWindow)(uintptr_t)GrDeviceGetWindow(nullptr))
                OsWindowMinimize(window);
        break;
    case UI_ROOT_CHILD_URL_QUESTION:
        UiRootOnUrlQuestionNotify(n.code, n.data);
        break;
    case UI_ROOT_CHILD_PROMOTION:
        if (n.code == 11) {
            s_promotion = 1;
            MissionCliClearTravelTarget();
            uint32_t leave[2] = {1, 1};
            FrameBroadcastMessage(UI_MSG_GAME_LEAVE, (uintptr_t)leave, 0);
        }
        break;
    default:
        break;
    }
    (void)root;
}

static void RootKeyDown(const FrameMsgHdr& hdr, const FrameKeyDownMsg& key) {
    switch (key.key) {
    case UI_KEY_HIDE_INTERFACE:
        s_interfaceHidden = !s_interfaceHidden;
        FrameShowInterface(!s_interfaceHidden);
        if (s_interfaceHidden)
            AvDisableDraw();
        else
            AvEnableDraw();
        break;
    case UI_KEY_SCREENSHOT:
        UiScreenshotBegin(!(key.modifiers & FRAME_MODIFIER_SHIFT));
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_RENDER_DONE);
        break;
    case UI_KEY_ALTERNATE_LANGUAGE:
        UiLanguageShowAlternate();
        break;
    case UI_KEY_NET_GRAPH:
        RootToggleNetGraph();
        break;
    default:
        break;
    }
}

static void RootLayout(uint32_t root) {
    uint32_t mode = GrDeviceGetMode(nullptr);
    uint32_t borderless = GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_BORDERLESS);
    bool windowButtons = !GcPlatformIsSteamDeck() && (mode == GR_MODE_FULL_SCREEN || GrDeviceGetMetric(nullptr, GR_METRIC_BORDERLESS));
    for (uint32_t code : {UI_ROOT_CHILD_BTN_EXIT, UI_ROOT_CHILD_BTN_RESTORE, UI_ROOT_CHILD_BTN_MIN})
        if (uint32_t button = FrameGetChild(root, code))
            FrameShow(button, windowButtons);
    // The window as it is now is what the next start asks for.
    PrefSetFlag(PREF_FLAG_WINDOWED, mode == GR_MODE_WINDOWED);
    PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, borderless);
    uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    if (!width || !height)
        return;
    bool windowed = mode == GR_MODE_WINDOWED;
    PrefSetValue(windowed ? (unsigned)PREF_VALUE_WINDOW_SIZE_X : (unsigned)PREF_VALUE_SCREEN_SIZE_X, width);
    PrefSetValue(windowed ? (unsigned)PREF_VALUE_WINDOW_SIZE_Y : (unsigned)PREF_VALUE_SCREEN_SIZE_Y, height);
}

static void UiRootOnWindowMoved(const EventHeader*, const void*) {
    if (GrDeviceExists() && GrDeviceGetMode(nullptr) == GR_MODE_WINDOWED) {
        PrefSetValue(PREF_VALUE_WINDOW_POS_X, GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_POS_X));
        PrefSetValue(PREF_VALUE_WINDOW_POS_Y, GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_POS_Y));
    }
}

static void RootScreenResized() {
    if (s_mock)
        return;
    int32_t size;
    Vec2 screen = FrameGetRootSize();
    if (screen.x <= 800 || screen.y <= 600)
        size = -1;
    else if (GcPlatformIsSteamDeck())
        size = (int32_t)PrefGetValue(PREF_VALUE_MOBILE_UI_SCALE);
    else
        size = PrefGetEnum(PREF_ENUM_UI_SCALE);
    if (size != FrameGetInterfaceSize())
        FrameSetInterfaceSize(size);
}

uint32_t UiRootFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        RootCreate(hdr, (const UiMockDevice*)*(const uintptr_t*)wparam);
        break;
    case FRAME_MSG_DESTROY:
        ASSERT(s_count && !--s_count);
        EventRemoveHandler(EVENT_WINDOW_MOVED, UiRootOnWindowMoved);
        RootCloseNetGraph();
        s_root = 0;
        break;
    case FRAME_MSG_KEY_DOWN:
        RootKeyDown(hdr, *(const FrameKeyDownMsg*)wparam);
        break;
    case FRAME_MSG_KEY_UP:
        if (((const FrameKeyUpMsg*)wparam)->key == UI_KEY_ALTERNATE_LANGUAGE)
            UiLanguageEndAlternate();
        break;
    case FRAME_MSG_CHILD_NOTIFY:
        RootOnChildNotify(hdr.frameId, *(const FrameNotification*)wparam);
        break;
    case FRAME_MSG_LAYOUT:
        RootLayout(hdr.frameId);
        break;
    case FRAME_MSG_UPDATE:
        // Outside the world: the download, the texts and sound.
        DownloadPump();
        TextCacheTick((uint32_t)(FrameGetFrameTime() * 1000.0f + 0.5f));
        SndUpdate();
        break;
    case FRAME_MSG_RENDER_DONE:
        if (UiScreenshotIsPending())
            UiScreenshotTake();
        FrameUnregisterMessage(hdr.frameId, FRAME_MSG_RENDER_DONE);
        break;
    case FRAME_MSG_ROOT_RESIZED:
        RootScreenResized();
        break;
    case FRAME_MSG_POSTED: {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        UiDistrictCountsOnPosted(posted.messageId, posted.data, posted.bytes);
        break;
    }
    case UI_MSG_AGENT_INIT_REPORTING:
    case UI_MSG_PLAYER_AGENT_RESET:
        FrameUnregisterMessage(hdr.frameId, FRAME_MSG_UPDATE);
        FrameUnregisterMessage(hdr.frameId, UI_MSG_AGENT_INIT_REPORTING);
        FrameUnregisterMessage(hdr.frameId, UI_MSG_PLAYER_AGENT_RESET);
        return 0;
    case UI_MSG_GAME_LEAVE:
        MissionCliLeaveGameServer();
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_UPDATE);
        FrameRegisterMessage(hdr.frameId, UI_MSG_PLAYER_AGENT_RESET);
        FrameRegisterMessage(hdr.frameId, UI_MSG_AGENT_INIT_REPORTING);
        return 0;
    case UI_MSG_PROMOTION_LINK:
        s_promotion = (uint32_t)wparam;
        return 0;
    case UI_MSG_ROOT_185:
        if (wparam)
            *(uint32_t*)wparam = s_promotion;
        return 0;
    case UI_MSG_OPEN_URL:
        UiRootOpenUrl(hdr.frameId, (const char*)wparam);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// Global keys.

static void GlobalKeyRegistrations(uint32_t frameId, bool on) {
    for (uint32_t key : {UI_KEY_OPTIONS_IN_GAME, UI_KEY_OPTIONS, UI_KEY_GAME_MENU})
        (on ? FrameRegisterKey : FrameUnregisterKey)(frameId, key, FRAME_KEY_FLAG_ANY_MODIFIERS);
    for (uint32_t msg : {(uint32_t)UI_MSG_GAME_LOADING_INFO, (uint32_t)UI_MSG_OPEN_GAME_MENU, (uint32_t)UI_MSG_OPEN_OPTIONS}) {
        if (on)
            FrameRegisterMessage(frameId, msg);
        else
            FrameUnregisterMessage(frameId, msg);
    }
}

uint32_t UiGlobalKeyFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        GlobalKeyRegistrations(hdr.frameId, true);
        break;
    case FRAME_MSG_DESTROY:
        GlobalKeyRegistrations(hdr.frameId, false);
        break;
    case FRAME_MSG_KEY_DOWN: {
        uint32_t key = ((const FrameKeyDownMsg*)wparam)->key;
        if (key == UI_KEY_GAME_MENU || key == UI_KEY_OPTIONS || key == UI_KEY_OPTIONS_IN_GAME) {
            UiGameOnGlobalKey(hdr.frameId, key);
            return 0;
        }
        break;
    }
    case UI_MSG_OPEN_GAME_MENU:
        UiGameOnGlobalKey(hdr.frameId, UI_KEY_GAME_MENU);
        return 0;
    case UI_MSG_OPEN_OPTIONS:
        UiGameOnGlobalKey(hdr.frameId, UI_KEY_OPTIONS);
        return 0;
    case UI_MSG_GAME_LOADING_INFO:
        if (uint32_t menu = FrameGetChild(hdr.frameId, UI_ROOT_CHILD_GAME_MENU))
            FrameDestroy(menu);
        if (uint32_t options = FrameGetChild(hdr.frameId, UI_ROOT_CHILD_OPTIONS))
            FrameDestroy(options);
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == UI_ROOT_CHILD_GAME_MENU && UiGameMenuOnNotify(hdr.frameId, n.code))
            return 0;
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void UiGameOnGlobalKey(uint32_t root, uint32_t action) {
    uint32_t state = UiGetState();
    if (action == UI_KEY_GAME_MENU) {
        if (state == UI_STATE_ACCOUNT || state == UI_STATE_PREGAME_LOGIN || state == UI_STATE_LOADING ||
            state == UI_STATE_GAME_LEAVING)
            return;
        if (FrameGetChild(root, UI_ROOT_CHILD_GAME_MENU))
            return;
        uint32_t menu = FrameCreate(root, UI_GAME_MENU_STYLE, UI_ROOT_CHILD_GAME_MENU, UiGameMenuProc, state, u"GameMenu");
        // The root's form places the new child too.
        FrameSetForm(root, u"UiRoot");
        FrameGamepadRaise(menu);
        return;
    }
    if (state == UI_STATE_LOADING || state == UI_STATE_NONE)
        return;
    bool inWorld = state == UI_STATE_GAME;
    if (!inWorld && action != UI_KEY_OPTIONS)
        return;
    if (uint32_t options = FrameGetChild(root, UI_ROOT_CHILD_OPTIONS)) {
        FrameDestroy(options);
        return;
    }
    uint32_t style = !inWorld ? 4128 : action == UI_KEY_OPTIONS_IN_GAME ? 8224 : 32;
    uint32_t options = DlgOptionsCreate(root, style, UI_ROOT_CHILD_OPTIONS);
    FrameSetForm(root, u"UiRoot");
    FrameGamepadRaise(options);
}
