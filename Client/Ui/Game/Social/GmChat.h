#pragma once
// The game view's chat window (HUD child 13): it shows the recent chat lines, newest at the
// bottom, as many as fit its client rectangle, each wrapped to its width. Every line that
// reaches it (the chat, channel, player and server messages of the character client and
// every module's CommCliShowText) goes into the chat log first, and a new window is filled
// from the log, so the lines survive the game view's rebuild between maps. Lines of a
// channel the user hides stay in the log but are not shown.
//
// The edit line (child 1) shows along the bottom while the user types: Enter sends the typed
// line to the game server as it stands (CommCliSendCommand, value 0) and keeps it in the edit
// history, which Up and Down browse; Escape ends typing and keeps the text. A half-typed line
// is kept in the chat edit's fragment when the window goes and taken up by the next. The
// view's keys drive it with the control messages below. Not built yet: the whisper to a name
// (message 90 is accepted and does nothing).

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    GM_CHAT_MSG_END_TYPING = 85,    // the edit line hides, its text kept
    GM_CHAT_MSG_START_TYPING = 86,  // the edit line shows and takes the keyboard
    GM_CHAT_MSG_IS_TYPING = 87,     // answers 1 while the edit line shows
    GM_CHAT_MSG_CLOSE_EDIT = 88,    // the edit line hides, its text dropped
    GM_CHAT_MSG_FOCUS = 89,         // a hidden chat window shows
    GM_CHAT_MSG_WHISPER = 90,       // wp: the name to whisper to
};
constexpr uint32_t GM_CHAT_CHILD_EDIT = 1;
// The keys that browse the edit history.
constexpr uint32_t GM_CHAT_KEY_DOWN = 28;
constexpr uint32_t GM_CHAT_KEY_UP = 31;

// The window keeps at most this many decoded lines; older ones are only in the log.
constexpr unsigned GM_CHAT_LINES_KEPT = 128;
// Lines are drawn with a shadow so they read over the world.
constexpr uint32_t GM_CHAT_TEXT_EFFECTS = 0x10;
// The string made of its one literal argument: the speaker's name before a line.
constexpr uint32_t GM_CHAT_LITERAL_STRING = 8;

uint32_t GmChatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The coded line a chat message shows (speaker, if any, before the text); false when the
// message shows nothing (no text, an invalid coded text or a channel outside the chat's).
bool GmChatBuildLine(uint32_t msgId, uintptr_t payload, uint32_t* channel, TArray<char16_t>* coded);

// The decoded lines the window draws now, oldest first, joined by line feeds (for tests and
// the end-to-end checks).
void GmChatGetShownText(uint32_t frameId, TArray<char16_t>* text);
