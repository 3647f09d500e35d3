#pragma once
// The pre-game frame: the screen behind log-in, character selection and the first step of
// character creation. It owns the chapter scene (chosen by the PregameScene preference), a
// row of character slots each with a preview model standing in the scene, and the orbiting
// camera. The "Game" frame creates it as its child 5 and asks it for the state (93); the
// creation screens steer its creation model with control messages 87 to 92 and 96.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

class PreEnvironment;
class UiChModel;
struct UiPregameCam;

enum : uint32_t {
    UI_PREGAME_CHILD_LOGIN = 0,
    UI_PREGAME_CHILD_CHAR_SELECT = 1,
    UI_PREGAME_CHILD_CREATE_CHOICE = 2,
    UI_PREGAME_CHILD_DOWNLOAD = 3,
};

enum : uint32_t {
    UI_PREGAME_CTL_LEAVE_CREATION = 85,
    UI_PREGAME_CTL_MAKE_CREATION_MODEL = 86,
    UI_PREGAME_CTL_MEASURE = 87,         // lparam: out float[3]
    UI_PREGAME_CTL_EXTENT = 88,          // lparam: out float[2]
    UI_PREGAME_CTL_SET_COMPOSITE = 89,   // wparam: composite id
    UI_PREGAME_CTL_EQUIP = 90,           // wparam: uint32_t[2] {item id, slot}
    UI_PREGAME_CTL_FOCUS_CREATION = 91,  // wparam: non-zero focuses
    UI_PREGAME_CTL_GET_CREATION_SLOT = 92,
    UI_PREGAME_CTL_GET_STATE = 93,       // lparam: out uint32_t
    UI_PREGAME_CTL_AUTO_LOGIN = 94,      // wparam: const uintptr_t[3] {account text, password, character name}
    UI_PREGAME_CTL_LOGIN_DONE = 95,
    UI_PREGAME_CTL_SET_CAMERA_MODE = 96,
    UI_PREGAME_CTL_STORE_CLOSED = 97,
    UI_PREGAME_CTL_SHOW_ACTIVE = 98,
};

enum : uint32_t {
    UI_PREGAME_STATE_LOGIN = 1,
    UI_PREGAME_STATE_CHAR_SELECT = 2,
    UI_PREGAME_STATE_CREATE = 3,
    UI_PREGAME_STATE_NONE = 5,
};

constexpr uint32_t UI_PREGAME_MUSIC_FILE = 134812;
constexpr uint32_t UI_PREGAME_START_SOUND_FILE = 96693;
constexpr uint32_t UI_PREGAME_IDLE_SEQUENCE = 0x8985FC38;
constexpr uint32_t UI_PREGAME_TIMER_PARTS = 1;
constexpr uint32_t UI_PREGAME_TIMER_MUSIC = 2;

uint32_t UiPregameFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// 1 log-in, 2 character selection, 3 creation, 5 none.
uint32_t UiPregameGetState(uint32_t frameId);

// What the tests read of the one pre-game object (null without one).
struct UiPregameView {
    PreEnvironment* scene;
    uint32_t sceneNumber;
    const UiPregameCam* camera;
    int32_t focusedSlot, creationSlot, createTargetSlot;
    uint32_t slotCount;
    uint32_t deferredCount;
};
bool UiPregameGetView(UiPregameView* view);
UiChModel* UiPregameGetSlotModel(uint32_t slot);
