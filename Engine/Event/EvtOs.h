#pragma once
// Operating-system input as engine events, for the interactive context: the pump polls
// input records and the gamepads into its live queue, and every event it dispatches is
// noted first, so that the input state follows the events actually seen (replayed ones
// too). Everything here runs on the thread that pumps the interactive context.

#include <stdint.h>

struct EvtQueue;
struct OsInputMsg;

constexpr unsigned EVENT_KEYS = 117;
constexpr unsigned EVENT_BUTTONS = 5;
// The pseudo-button of mouse payloads that name no button.
constexpr uint32_t EVENT_BUTTON_NONE = 5;

// Modifier mask: one bit for each of engine keys 0 to 2.
enum : uint32_t {
    EVENT_MOD_ALT = 1,
    EVENT_MOD_CONTROL = 2,
    EVENT_MOD_SHIFT = 4,
};

// Pumps the window messages, converts every input record, polls the gamepads and the
// input platforms; pushes EVENT_QUIT when the desktop asked the program to end. Window
// messages are pumped only on the thread that holds SDL; queued records are read anyway.
void EventOsPoll(EvtQueue* queue);
void EventOsNote(unsigned id, const void* payload);
// One input record into its events, with the queue's own live mark; the record's data
// block, when it carries one, is freed.
void EventOsConvert(EvtQueue* queue, const OsInputMsg* osMsg);

// Input state queries.
bool EventIsKeyDown(unsigned key);
// Toggle state: only Caps Lock (key 5) has one.
bool EventIsKeyToggled(unsigned key);
bool EventIsButtonDown(unsigned button);
uint32_t EventOsGetModifiers();
void EventOsGetClientSize(uint32_t size[2]);
void EventOsGetDpi(uint32_t dpi[2]);
// The two words of the last input-method state event: the open code and the language.
void EventOsGetImeState(uint32_t state[2]);

// Asks for relative mouse mode while button is held (a button must be down). False when
// the input layer refuses it; a playback context asks nothing and gets true.
bool EventOsLockMouse(unsigned button);

// Forgets all input state (program end, and tests).
void EventOsReset();

// Needed by the edit control's input method.
// The input-method status an edit field reports, {status value, state}: state 5 while a
// field has the input method on, 0 once it switched it off. Stored as the current status.
void EvtOsSetImeStatus(const uint32_t status[2]);
void EvtOsGetImeStatus(uint32_t status[2]);
