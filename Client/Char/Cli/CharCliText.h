#pragma once
// Server texts: chat lines, notices, hints, agent speech and non-player dialogs arrive as
// coded text, long ones in fragments. The character client joins the fragments, checks them,
// drops texts of players the user ignores, shows player names for player-id arguments and
// broadcasts them to the chat and dialog windows. The message bodies are declared with the
// others in ChCliApi.h; here are their payloads and bounds.

#include <stdint.h>

// A joined text longer than this is a server's fault: logged and dropped.
constexpr unsigned CHAR_TEXT_BUFFER_MAX = 8192;
// Appended to a player's chat line by the player's sex.
constexpr uint32_t CHAR_TEXT_STRING_SEX_SET = 10;
constexpr uint32_t CHAR_TEXT_STRING_SEX_CLEAR = 11;

struct UiMsgHint {
    // Hint ids with this bit are the client's own; the server's never carry it.
    static constexpr uint32_t HINT_ID_BIT_CLIENT = 0x10000000;
    uint32_t hintId;
    const char16_t* text1;
    const char16_t* text2;
    const char16_t* text3;
    uint32_t value1;
    uint32_t value2;
    uint32_t value3;
    uint32_t milliseconds;
    uint32_t value4;
};

struct CharUiChannelMessage {  // UI_MSG_CHAT_CHANNEL_MESSAGE
    uint32_t channel;
    const char16_t* text;
    const char16_t* tag;
    uint32_t value;
    uint32_t zero;
};
struct CharUiServerMessage {  // UI_MSG_CHAT_SERVER_MESSAGE
    uint32_t channel;
    const char16_t* text;
    const char16_t* sender;
    const char16_t* tag;
};
struct CharUiPlayerMessage {  // UI_MSG_CHAT_PLAYER_MESSAGE
    uint32_t channel;
    const char16_t* text;
    uint32_t playerId;
};
struct CharUiAgentMessage {  // UI_MSG_AGENT_MESSAGE
    uint32_t agent;
    const char16_t* name;
    const char16_t* text;
    uint32_t zero;
    uint32_t value;
};
struct CharUiAgentSpeech {  // UI_MSG_AGENT_SPEECH
    uint32_t agent;
    const char16_t* text;
    uint32_t zero[2];
};
struct CharUiReportPlayer {  // UI_MSG_REPORT_PLAYER
    uint32_t kind;
    const char16_t* name;
};
