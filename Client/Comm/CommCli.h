#pragma once
// Server communications: every line the user types, chat and slash commands alike, goes to the
// game server as message 100, and the last 16 are kept in a ring. The server hands some back
// with message 262, naming a ring slot, for the client to pass on to the authentication
// server. CommCliShowText is the one way any module shows a coded text as a chat line. The
// ring is program-wide, outside the property context.

#include <stdint.h>

constexpr unsigned COMM_CLI_RING_SLOTS = 16;
// The request's text room: 137 characters and the terminator.
constexpr unsigned COMM_CLI_TEXT_CHARS = 138;
constexpr unsigned COMM_CLI_COMMAND_BYTES = 284;
constexpr unsigned COMM_TYPES = 15;
// The channel of the modules' notices.
constexpr uint32_t COMM_CHANNEL_NOTICE = 10;

// The message 100 record.
struct CommCliCommand {
    uint32_t id;
    uint32_t value;
    char16_t text[COMM_CLI_TEXT_CHARS];
};
static_assert(sizeof(CommCliCommand) == COMM_CLI_COMMAND_BYTES, "the request's record");

struct CommCliUiChat {
    uint32_t channel;
    const char16_t* text;
};

// Once at start-up, before the first game connection.
void CommCliRegisterMessages();
struct MsgSendDef;
struct MsgRecvDef;
const MsgSendDef* CommCliGetSendTable(unsigned* count);
const MsgRecvDef* CommCliGetRecvTable(unsigned* count);
// Keeps the whole text in the ring and sends it, cut to 137 characters, with the value: false
// when it did not go out.
bool CommCliSendCommand(const char16_t* text, uint32_t value);
// Message 262.
int CommCliOnCommandForward(const void* record, void* param);
// The ring emptied and its index back to 0 (the game connection ended).
void CommCliResetCommands();
// The ring emptied, its index kept (shutdown).
void CommCliFreeCommands();
// The ring's text at a slot (null when empty or past the ring), and the next slot's index.
const char16_t* CommCliGetCommand(unsigned slot);
unsigned CommCliGetNextSlot();
// Broadcasts UI_MSG_CHAT_MESSAGE {channel, text} with player-id arguments shown as player names.
// A text that is not valid coded text is logged and shows nothing.
void CommCliShowText(uint32_t channel, const char16_t* codedText);
// The string id of the notice of a server's notice type.
uint32_t CommCliNoticeStringId(uint32_t type);
