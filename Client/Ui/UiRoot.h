#pragma once
// The game user interface's entry: started once the preferences and the log-in record
// exist (UiInit: the graphics device and its display mode, the frame system, languages,
// interface size, sound and fonts), its root created after the sound device is chosen
// (UiCreateRoot: "Root" with its window buttons and "Game"), shut down on quit.

#include "Client/Main/MainCli.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

struct UiMockBezel;

struct HandleRec;
typedef HandleRec* HGrDevice;

// The interface's context: the session key and the play-time clock.
struct UiContext {
    uint32_t sessionKey[4];
    uint32_t startMinute;
    uint32_t lastNoticeMinute;
};

// A device whose screen the client imitates with the mock switch.
struct UiMockDevice {
    const char16_t* name;
    uint32_t width;
    uint32_t height;
    uint32_t dpi;
    int32_t interfaceSize;
    uint32_t handheld;
    const UiMockBezel* bezelArt;  // nine pieces, or null
};
// The row named by the text (letters A-Z folded), or null.
const UiMockDevice* UiMockDeviceFind(const char16_t* name);

// Copies the record, which UiLoginRecordGet returns for the rest of the run, except the
// password (see UiLoginTakePassword). False when the interface cannot start (the game then
// starts no further).
bool UiInit(const MainCliRecord& record);
void UiCreateRoot();
void UiShutdown();
// UiInit on a device and frame system that exist already (a test screen's).
bool IUiInitOnDevice(const MainCliRecord& record, HGrDevice device);
// The install's file of this name (below the program's own folder) as a full path; false,
// logged, when the program's folder is unknown or the path does not fit.
bool IUiProgramFile(const char16_t* name, char16_t* dest, unsigned destChars);

// The device with its display mode settled: the wanted full-screen mode, else windowed,
// else the fallback ladder of modes; null when none validates.
HGrDevice UiCreateDevice(bool safeMode, const UiMockDevice* mock);

// The graphics-card warning tables: 0 no warning, 1 a card warned at every start, 2 a card
// warned once per new card.
enum : uint32_t {
    UI_CARD_OK = 0,
    UI_CARD_WARN_ALWAYS = 1,
    UI_CARD_WARN_ONCE = 2,
};
uint32_t UiCardTableMatch(uint32_t vendor, uint32_t device);
// The check of UiInit: true when the start goes on (no warning, or the user said yes).
bool UiCardCheck(HGrDevice device);

// The alerts the start-up shows when the game's own dialogs cannot; tests watch them.
typedef void (*UiAlertShowFunc)(const char* message, unsigned urlId);
typedef bool (*UiAlertAskFunc)(const char* message, const char* second, unsigned urlId);
void IUiSetAlerts(UiAlertShowFunc show, UiAlertAskFunc ask);
// The stand-alone alert, for windows that must tell of a failure their own dialogs cannot show.
void UiShowAlert(const char* message, unsigned urlId);
// Tests: UiInit makes the device even without a display (which otherwise starts the
// interface without the game window).
void IUiSetForceDevice(bool force);
bool IUiForceDevice();

// fps 0 asks for no limit; the preference FpsLimit caps it, the display's refresh with
// vertical sync takes over, and a non-zero fps switch replaces it unchecked.
void UiApplyFrameRateLimit(unsigned fps);
// The rate UiApplyFrameRateLimit gives the event system (0 leaves pacing to vertical sync).
unsigned IUiComputeFrameRate(unsigned fps);

const MainCliRecord* UiLoginRecordGet();
// The password of the password switch, for the first automatic log-in only: copied out
// (chars with the terminator) and wiped. False when there is none, or it was taken.
bool UiLoginTakePassword(char16_t* out, unsigned chars);
UiContext* UiContextGet();
// A new key restarts the play-time clock and clears the district counts; the same key
// changes nothing.
void UiContextSetSession(const uint32_t key[4]);

// The root frame and its children.
enum : uint32_t {
    UI_ROOT_CHILD_OPTIONS = 0,
    UI_ROOT_CHILD_GAME_MENU = 1,
    UI_ROOT_CHILD_GAME = 2,
    UI_ROOT_CHILD_MOCK_DEVICE = 3,
    UI_ROOT_CHILD_BTN_EXIT = 4,
    UI_ROOT_CHILD_BTN_RESTORE = 5,
    UI_ROOT_CHILD_BTN_MIN = 6,
    UI_ROOT_CHILD_RATING = 7,
    UI_ROOT_CHILD_PROMOTION = 10,
};
// Key actions the root and its global keys take.
enum : uint32_t {
    UI_KEY_GAME_MENU = 135,
    UI_KEY_OPTIONS = 141,
    UI_KEY_SCREENSHOT = 174,
    UI_KEY_ALTERNATE_LANGUAGE = 187,
    UI_KEY_OPTIONS_IN_GAME = 193,
};
uint32_t UiRootFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiGlobalKeyFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// A key action the global keys take, as its key press or its UI message does.
void UiGameOnGlobalKey(uint32_t rootId, uint32_t action);
uint32_t UiRootGetFrame();
// The net-graph key (Shift with key 41) shows the traffic graphs.
bool UiRootIsNetGraphShown();
