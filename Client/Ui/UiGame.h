#pragma once
// The frame "Game" (child 2 of "Root"), which hosts every screen as one of its children,
// and the UI state read off which of them exist. Screens are switched here; until the
// screens exist the frame hosts whatever children its callers give it.

#include "Client/Ui/Pregame/UiPregame.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_STATE_ACCOUNT = 0,
    UI_STATE_PREGAME_LOGIN = 1,
    UI_STATE_PREGAME_CHAR_SELECT = 2,
    UI_STATE_PREGAME_CHAR_CREATE_PREPARE = 3,
    UI_STATE_CHAR_CREATE = 4,
    UI_STATE_PREGAME_TRANSITION = 5,
    UI_STATE_STORE = 6,
    UI_STATE_LOADING = 7,
    UI_STATE_GAME = 8,
    UI_STATE_GAME_LEAVING = 9,
    UI_STATE_NONE = 10,
};

// The children of "Game".
enum : uint32_t {
    CONTROL_LOADING = 0,
    CONTROL_ACCOUNT_LOGIN = 1,
    CONTROL_ACCOUNT_CREATE = 2,
    CONTROL_CHAR_CREATE = 3,
    CONTROL_STORE = 4,
    CONTROL_PREGAME = 5,
    CONTROL_GAME_VIEW = 6,
    CONTROL_CONCISE_SKILL_OFFER = 7,
    CONTROL_MISSION_CONNECT = 8,
    CONTROL_NOTICE = 9,
    CONTROL_NOTICE_2 = 10,
    CONTROL_MISSION_INFO = 11,
    CONTROL_PARTY_STATUS = 12,
    CONTROL_TRAVEL = 13,
    CONTROL_ERROR = 14,
    CONTROL_ERROR_RETRY = 15,
    CONTROL_ERROR_JOIN = 16,
    CONTROL_ERROR_DISCONNECT = 17,
    CONTROLS_GAME = 18,
};

// The pregame frame's answer to the state query (lparam: the answer word).
constexpr uint32_t UI_PREGAME_MSG_GET_STATE = UI_PREGAME_CTL_GET_STATE;
// A connection for character creation started: the pregame makes the creation model.
constexpr uint32_t UI_PREGAME_MSG_CREATE_MODEL = UI_PREGAME_CTL_MAKE_CREATION_MODEL;

// What the pregame (child 5) tells this frame.
enum : uint32_t {
    UI_PREGAME_NOTIFY_LOGIN = 7,           // data: the log-in record
    UI_PREGAME_NOTIFY_ACCOUNT_EDIT = 8,
    UI_PREGAME_NOTIFY_LOGIN_NEW = 9,
    UI_PREGAME_NOTIFY_ACCOUNT_RESET = 10,
    UI_PREGAME_NOTIFY_STORE = 11,          // data: StoreCreateParam
    UI_PREGAME_NOTIFY_LOGGED_IN = 12,      // data: the network client's log-in record
    UI_PREGAME_NOTIFY_PLAY = 13,           // data: UiGamePlayRecord
    UI_PREGAME_NOTIFY_ACCOUNT_TEXT = 14,   // data: the account text
    UI_PREGAME_NOTIFY_CREATE = 15,         // data: the creation's record, or none
};

// The chosen character as character selection hands it on to enter the world.
constexpr unsigned UI_GAME_PLAY_NAME_CHARS = 20;
constexpr unsigned UI_GAME_PLAY_SUMMARY_BYTES = 64;
struct UiGamePlayRecord {
    uint8_t gameKey[16];
    char16_t name[UI_GAME_PLAY_NAME_CHARS];
    uint32_t summaryBytes;
    uint8_t summary[UI_GAME_PLAY_SUMMARY_BYTES];
    uint32_t status;
};
static_assert(sizeof(UiGamePlayRecord) == 128);

// s_flags: bit 0 a game connection for character creation is being made, bit 1 it was asked
// with a character record, bit 2 log out when the game connection ends, bit 3 the world is
// being left.
constexpr uint32_t UI_GAME_FLAG_CREATE_CONNECT = 0x1;
constexpr uint32_t UI_GAME_FLAG_CREATE_RECORD = 0x2;
constexpr uint32_t UI_GAME_FLAG_LOG_OUT = 0x4;
constexpr uint32_t UI_GAME_FLAG_LEAVING = 0x8;

// Where a travel goes: a guild hall by its identifier (kind 0), a map (1), the player's own
// guild hall (2) or nowhere (3).
enum : uint32_t {
    UI_TRAVEL_GUILD_HALL = 0,
    UI_TRAVEL_MAP = 1,
    UI_TRAVEL_OWN_GUILD_HALL = 2,
    UI_TRAVEL_NONE = 3,
};
constexpr uint32_t UI_TRAVEL_NO_MAP = 880;
constexpr int32_t UI_TRAVEL_CURRENT_REGION = -3;
struct UiTravelRecord {
    uint8_t guildId[16];
    uint32_t district;  // 0: any
    int32_t language;   // -1: any
    uint32_t mapId;     // UI_TRAVEL_NO_MAP: none
    int32_t region;     // UI_TRAVEL_CURRENT_REGION: the current one
    uint32_t kind;
};
static_assert(sizeof(UiTravelRecord) == 9 * 4);

UiTravelRecord UiTravelRecordForMap(uint32_t mapId);
UiTravelRecord UiTravelRecordForDistrict(uint32_t mapId, int32_t region, uint32_t district, int32_t language);
UiTravelRecord UiTravelRecordForGuildHall(const uint8_t guildId[16]);
UiTravelRecord UiTravelRecordNone();
// Keeps the record as the last travel and starts it under the travel dialog. A map record
// for no map of the game, or for a map of row type 21, travels to map 0 instead.
void UiGameTravel(uint32_t frameId, const UiTravelRecord& record);
const UiTravelRecord& UiGameGetLastTravel();
// The player status of a plain "play", which the friends see as online (1).
constexpr uint32_t UI_ENTER_STATUS_PLAY = 4;
// Enters the world with the chosen character: the screens hear of the change, the friends of
// the status, and the travel goes to mapId, else to the guild hall guildId names (null or
// zero: none), else map 0 with the reset-map switch, else where the character's stored
// summary (summaryBytes of it; none known: map 0) last was.
void UiGameEnterWorld(uint32_t frameId, uint32_t mapId, const uint8_t guildId[16], uint32_t status,
                      unsigned summaryBytes, const void* summary);

// After a log-in: when the stored reconnect record is the game of the character whose game
// key is given, the reconnect question (child 10) asks whether to join it again.
void UiGameOfferReconnect(uint32_t frameId, const uint8_t gameKey[16]);

uint32_t UiGameFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// UI_STATE_NONE also when no "Game" frame exists.
uint32_t UiGetState();
uint32_t UiGameGetFlags();
// Only for the tests: the flags as a screen switch would leave them.
void IUiGameSetFlags(uint32_t flags);
// Only for the tests: the download mode waiting for its frame, 0 when none waits.
unsigned IUiGameGetPendingDownloadMode();
// Only for the tests whose world cannot hold the pregame's scene: the procedure child 5 is
// made with (null: the pregame frame's).
void IUiGameSetPregameProc(FrameProc proc);
// Tests: the creation screen's procedure (null: the real one).
void IUiGameSetCharCreateProc(FrameProc proc);
// Only for the tests: the flags word of the last map file, which the view is created with.
void IUiGameSetMissionConnectFlags(uint32_t flags);
