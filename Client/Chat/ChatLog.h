#pragma once
// The chat log: the last 512 chat lines with their channel and time, so the chat window can be
// rebuilt and the user can save the log as a text file ("ChatDumps\tnNNN.txt" in the user data
// folder). It also takes the whispers and notices that come through the authentication server
// as the network client's events, checks them against the ignore list, the whisper preference
// and the chat filter, remembers who whispered lately (the whisper sound plays for the first
// whisper of a sender after three quiet minutes) and shows them as chat lines. Program-wide,
// outside the property context.

#include "Base/Rtl/Array.h"

#include <stdint.h>

constexpr unsigned CHAT_LOG_LINES = 512;
// Channel 7 is never logged.
constexpr uint32_t CHAT_CHANNEL_UNLOGGED = 7;
constexpr uint32_t CHAT_CHANNEL_NOTICE = 10;
constexpr uint32_t CHAT_CHANNEL_ACCOUNT = 13;
constexpr uint32_t CHAT_CHANNEL_WHISPER = 14;
// A hide preference number for a channel without one.
constexpr unsigned CHAT_PREF_NONE = 108;
// The flag preference: whispers only from party members and friends.
constexpr unsigned CHAT_PREF_WHISPERS_KNOWN_ONLY = 85;
constexpr uint32_t CHAT_WHISPER_QUIET_MS = 180000;
// Bounds on what the server can make the log keep.
constexpr unsigned CHAT_LOG_QUEUED_MAX = 64;
constexpr unsigned CHAT_LOG_WHISPERERS_MAX = 256;
constexpr unsigned CHAT_DUMP_NUMBERS = 1000;
constexpr uint32_t CHAT_WHISPER_SOUND_FILE_ID = 152357;

void ChatLogCreate();
void ChatLogDestroy();
bool ChatLogExists();
// Whispers that came while the log was disabled are shown when it is enabled.
void ChatLogEnable();
void ChatLogDisable();
bool ChatLogAdd(const char16_t* text, uint32_t commType);
// Walks the lines oldest first from *cursor; null at the end (type 15, time 0).
const char16_t* ChatLogEnum(unsigned* cursor, uint32_t* type, uint64_t* time);
// The channel's hide preference: non-zero when the user hides the channel.
uint32_t ChatLogIsChannelHidden(uint32_t commType);
unsigned ChatLogChannelPref(uint32_t commType);
bool ChatChannelIsValid(uint32_t commType);

// Saves the shown lines: decoded, then written to the next free dump file.
void ChatLogDump();
// The coded text of a dump (each shown line and two line breaks): false when no line is shown.
bool ChatLogBuildDump(TArray<char16_t>* coded);
// Writes decoded dump text to the next free "tnNNN.txt" of the user's "ChatDumps" folder and
// tells the user where; false when nothing was written. path gets the file's path.
bool ChatLogWriteDump(const char16_t* decoded, char16_t* path, unsigned pathChars);
// The dump number after those taken in the folder: 0 when all 999 are taken.
unsigned ChatLogNextDumpNumber(const char16_t* folder);

// One network client event: false when it is not the log's or is malformed (logged).
bool ChatLogOnEvent(uint32_t eventId, const void* data, unsigned bytes);
// Notes a whisper of the sender now: true when the whisper sound is due.
bool ChatLogNoteWhisperer(const char16_t* name);
unsigned ChatLogQueuedCount();

// The user interface's start and reset of the chat modules.
void ChatInit();
void ChatReset();
