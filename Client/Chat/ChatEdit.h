#pragma once
// The chat edit line's state that outlives the chat window: the lines sent (browsed with the
// arrow keys), the players who whispered last (to reply to), the half-typed message and
// whisper name, and the set of names the line completes. Program-wide, outside the property
// context.

#include "Base/Rtl/Array.h"

#include <stdint.h>
#include <string>

constexpr unsigned CHAT_EDIT_HISTORY_MAX = 50;
constexpr unsigned CHAT_EDIT_REPLY_NAMES = 8;
constexpr unsigned CHAT_EDIT_NAME_CHARS = 20;
// The string whose coded text, with a name as its literal argument, is one entry of the set.
constexpr uint32_t CHAT_EDIT_NAME_STRING = 8;

// While inactive, whispers leave the reply names alone and the name set is not rebuilt.
void ChatEditActivate();
void ChatEditDeactivate();
bool ChatEditIsActive();
void ChatEditRefresh();
// Everything freed, the fragments empty (not even a terminator), the name set rebuilt, the
// event handler removed.
void ChatEditReset();
// Rebuilds the name set on the network client's presence events of the current context.
void ChatEditListen();

void ChatEditHistoryAdd(const char16_t* text);
const char16_t* ChatEditHistoryOlder();
const char16_t* ChatEditHistoryNewer();
void ChatEditHistoryResetCursor();
unsigned ChatEditHistoryCount();

void ChatEditAddReplyName(const char16_t* name);
const char16_t* ChatEditGetReplyName();
// The reply names, most recent first (null past the last).
const char16_t* ChatEditGetReplyNameAt(unsigned index);

void ChatEditSetMessageFragment(const char16_t* text, bool hadFocus);
void ChatEditSetWhisperFragment(const char16_t* text, bool hadFocus);
bool ChatEditGetMessageFragment(TArray<char16_t>* text, bool* hadFocus);
bool ChatEditGetWhisperFragment(TArray<char16_t>* text, bool* hadFocus);
// Whether the fragments are there to read: not after a reset until the chat's start.
bool ChatEditHasFragments();
// Both fragments the empty string (the chat's start).
void ChatEditClearFragments();

// The packed set: one coded text per name, each with its terminator.
void ChatEditGetNameSet(TArray<char16_t>* packedEncodedTextSet);

// Copies a player name without its guild suffix: words up to one that begins with '(' or
// '[', the blanks before that word left out; always terminated within destCharCount.
void ChatCopyName(char16_t* dest, const char16_t* source, unsigned destCharCount);

// A server's text as a coded text's literal argument: control words, which would end the
// literal early and make the coded text invalid, are left out.
std::u16string ChatLiteral(const char16_t* text);
