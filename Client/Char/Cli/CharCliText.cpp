#include "Client/Char/Cli/CharCliText.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Comm/CommCli.h"
#include "Client/Friend/FriendTable.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"

#include <vector>

namespace {

constexpr unsigned APPEARANCE_SEX_FIELD = 6;
constexpr unsigned DISPLAY_APPEARANCE_WORD = 3;

// Appends a fragment in place of the buffer's terminator; an over-long text is dropped whole.
void Append(std::vector<char16_t>* buffer, const char16_t* fragment, const char* operation) {
    if (!fragment)
        return;
    if (!buffer->empty())
        buffer->pop_back();
    unsigned length = StrLen(fragment);
    if (buffer->size() + length + 1 > CHAR_TEXT_BUFFER_MAX) {
        LogWrite(LOG_TYPE_ERROR, "%s: coded text over %u units dropped", operation, CHAR_TEXT_BUFFER_MAX);
        buffer->clear();
        return;
    }
    buffer->insert(buffer->end(), fragment, fragment + length + 1);
}

const char16_t* Text(const std::vector<char16_t>& buffer) {
    return buffer.empty() ? nullptr : buffer.data();
}

// Steps 1 to 3 of the chat bodies: the text with player names in place, or null when the body
// shows nothing (the buffer is then empty). nullAllowed: a missing text skips the check.
bool Prepare(const char* operation, bool nullAllowed, const char16_t** shown) {
    CharCliContext* context = ICharCliGetContext();
    const char16_t* text = Text(context->messageText);
    if ((text || !nullAllowed) && !(text && TextValidateCoded(text))) {
        LogWrite(LOG_TYPE_ERROR, "Invalid coded string received from server");
        (void)operation;
        context->messageText.clear();
        return false;
    }
    *shown = text ? TextTransformCoded(text, TEXT_PARAM_PLAYER1, TEXT_PARAM_PLAYER3, CharCliPlayerGetName) : nullptr;
    return true;
}

// A player's raw name when the id lies inside the player table.
const CharCliPlayerRecord* PlayerInTable(uint32_t playerId) {
    CharCliContext* context = ICharCliGetContext();
    return playerId < context->playerTable.size() ? &context->playerTable[playerId] : nullptr;
}

bool IsIgnoredPlayer(uint32_t playerId) {
    const CharCliPlayerRecord* player = playerId ? PlayerInTable(playerId) : nullptr;
    return player && !player->name.empty() && FriendIsIgnored(player->name.c_str());
}

// Class bits in a player id are the server's mistake: logged, and the text dropped.
bool PlayerIdIsValid(uint32_t playerId, const char* operation) {
    if (!(playerId & CHAR_CLASS_BASE_MASK))
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s: player id 0x%x carries class bits", operation, playerId);
    ICharCliGetContext()->messageText.clear();
    return false;
}

}  // namespace

void CharCliOnTextFragment(const char16_t* text0) {
    Append(&ICharCliGetContext()->messageText, text0, "CharCliOnTextFragment");
}

void CharCliOnDialogTextFragment(const char16_t* text0) {
    Append(&ICharCliGetContext()->dialogText, text0, "CharCliOnDialogTextFragment");
}

void CharCliOnChatMessage(uint32_t v0, uint32_t v1) {
    uint32_t playerId = v0, channel = v1;
    if (!PlayerIdIsValid(playerId, "CharCliOnChatMessage"))
        return;
    CharCliContext* context = ICharCliGetContext();
    const char16_t* text = nullptr;
    if (!Prepare("CharCliOnChatMessage", true, &text))
        return;
    if (IsIgnoredPlayer(playerId)) {
        context->messageText.clear();
        return;
    }
    uint32_t speaker = playerId ? playerId : MissionCliGetPlayerId();
    if (text && speaker) {
        if (const CharCliPlayerRecord* player = PlayerInTable(speaker)) {
            bool set = CharDataAppearanceGet(APPEARANCE_SEX_FIELD, player->display.words[DISPLAY_APPEARANCE_WORD]) != 0;
            text = TextAppendCoded(text, set ? CHAR_TEXT_STRING_SEX_SET : CHAR_TEXT_STRING_SEX_CLEAR);
        }
    }
    CommCliUiChat chat = {channel, text};
    FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE, (uintptr_t)&chat, 0);
    context->messageText.clear();
}

void CharCliOnChannelMessage(uint32_t v0, uint32_t v1, const char16_t* text2) {
    const char16_t* text = nullptr;
    if (!Prepare("CharCliOnChannelMessage", true, &text))
        return;
    CharUiChannelMessage message = {v1, text, text2, v0, 0};
    FrameBroadcastMessage(UI_MSG_CHAT_CHANNEL_MESSAGE, (uintptr_t)&message, 0);
    ICharCliGetContext()->messageText.clear();
}

void CharCliOnSenderMessage(uint32_t v0, const char16_t* text1, const char16_t* text2) {
    CharCliContext* context = ICharCliGetContext();
    const char16_t* text = nullptr;
    if (!Prepare("CharCliOnSenderMessage", false, &text))
        return;
    if (text1 && *text1 && FriendIsIgnored(text1)) {
        context->messageText.clear();
        return;
    }
    CharUiServerMessage message = {v0, text, text1, text2};
    FrameBroadcastMessage(UI_MSG_CHAT_SERVER_MESSAGE, (uintptr_t)&message, 0);
    context->messageText.clear();
}

void CharCliOnPlayerMessage(uint32_t v0, uint32_t v1) {
    uint32_t playerId = v0;
    if (!PlayerIdIsValid(playerId, "CharCliOnPlayerMessage"))
        return;
    CharCliContext* context = ICharCliGetContext();
    const char16_t* text = nullptr;
    if (!Prepare("CharCliOnPlayerMessage", true, &text))
        return;
    if (IsIgnoredPlayer(playerId)) {
        context->messageText.clear();
        return;
    }
    CharUiPlayerMessage message = {v1, text, playerId};
    FrameBroadcastMessage(UI_MSG_CHAT_PLAYER_MESSAGE, (uintptr_t)&message, 0);
    context->messageText.clear();
}

void CharCliOnHint(uint32_t v0, const char16_t* text1, const char16_t* text2, const char16_t* text3, uint32_t v4,
                   uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8) {
    if (v0 & UiMsgHint::HINT_ID_BIT_CLIENT) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnHint: hint id 0x%x is one of the client's own", v0);
        return;
    }
    UiMsgHint hint = {v0, text1, text2, text3, v5, v6, v7, v4 * 1000 + 500, v8};
    FrameBroadcastMessage(UI_MSG_HINT, (uintptr_t)&hint, 0);
}

void CharCliOnHintClose(uint32_t v0) {
    uint32_t payload[1] = {v0};
    FrameBroadcastMessage(UI_MSG_HINT_CLOSE, (uintptr_t)payload, 0);
}

void CharCliOnNpcDialog(uint32_t v0, const char16_t* text1, uint32_t v2, uint32_t v3) {
    GadgetUiNpcDialog dialog = {v0, text1, v2, v3};
    FrameBroadcastMessage(UI_MSG_NPC_DIALOG, (uintptr_t)&dialog, 0);
}

void CharCliOnNpcInteract(uint32_t v0) {
    CharCliContext* context = ICharCliGetContext();
    if (CharCliAgent* controlled = CharCliGetControlledRecord())
        CharCliFaceAgent(controlled, v0);
    GadgetUiDialog dialog = {1, v0, Text(context->dialogText)};
    FrameBroadcastMessage(UI_MSG_NPC_INTERACT_END, (uintptr_t)&dialog, 0);
    context->dialogText.clear();
}

void CharCliOnAgentMessage(uint32_t v0, const char16_t* text1, uint32_t v2, const char16_t* text3) {
    CharUiAgentMessage message = {v0, text1, text3, 0, v2};
    FrameBroadcastMessage(UI_MSG_AGENT_MESSAGE, (uintptr_t)&message, 0);
}

void CharCliOnAgentSpeech(uint32_t v0, const char16_t* text1) {
    CharUiAgentSpeech speech = {v0, text1, {0, 0}};
    FrameBroadcastMessage(UI_MSG_AGENT_SPEECH, (uintptr_t)&speech, 0);
}

void CharCliOnReportPlayer(const char16_t* text0, uint32_t v1) {
    CharUiReportPlayer report = {v1, text0};
    FrameBroadcastMessage(UI_MSG_REPORT_PLAYER, (uintptr_t)&report, 0);
}
