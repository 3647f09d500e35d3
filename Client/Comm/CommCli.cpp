#include "Client/Comm/CommCli.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Msg/MsgModule.h"

#include <memory>
#include <string.h>
#include <string>

constexpr uint32_t COMM_CS_COMMAND = 100;
constexpr uint32_t COMM_SC_COMMAND_FORWARD = 262;

static const MsgField s_cs100[] = {COMM_CS_COMMAND, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
                                   MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, COMM_CLI_TEXT_CHARS)};
static const MsgField s_sc262[] = {COMM_SC_COMMAND_FORWARD, MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)};

static const MsgSendDef s_send[] = {{s_cs100, 3}};
static const MsgRecvDef s_recv[] = {{s_sc262, 2, CommCliOnCommandForward}};

static std::unique_ptr<std::u16string> s_ring[COMM_CLI_RING_SLOTS];
static unsigned s_next = 0;

const MsgSendDef* CommCliGetSendTable(unsigned* count) {
    *count = 1;
    return s_send;
}

const MsgRecvDef* CommCliGetRecvTable(unsigned* count) {
    *count = 1;
    return s_recv;
}

void CommCliRegisterMessages() {
    MsgModuleRegister(s_send, 1, s_recv, 1);
}

bool CommCliSendCommand(const char16_t* text, uint32_t value) {
    if (!text)
        text = u"";
    s_ring[s_next] = std::make_unique<std::u16string>(text);
    s_next = (s_next + 1) % COMM_CLI_RING_SLOTS;
    CommCliCommand record = {};
    record.id = COMM_CS_COMMAND;
    record.value = value;
    StrCopy(record.text, text, COMM_CLI_TEXT_CHARS);
    return MsgModuleSend(sizeof(record), &record);
}

int CommCliOnCommandForward(const void* record, void*) {
    uint32_t slot;
    memcpy(&slot, (const uint8_t*)record + 4, sizeof(slot));
    const char16_t* text = CommCliGetCommand(slot);
    if (!text) {
        LogWrite(LOG_TYPE_ERROR, "CommCliOnCommandForward: slot %u holds no command: nothing forwarded", slot);
        return 1;
    }
    NetGameClientSendAuthCommand(text);
    return 1;
}

void CommCliResetCommands() {
    CommCliFreeCommands();
    s_next = 0;
}

void CommCliFreeCommands() {
    for (std::unique_ptr<std::u16string>& slot : s_ring)
        slot.reset();
}

const char16_t* CommCliGetCommand(unsigned slot) {
    return slot < COMM_CLI_RING_SLOTS && s_ring[slot] ? s_ring[slot]->c_str() : nullptr;
}

unsigned CommCliGetNextSlot() {
    return s_next;
}

static const char16_t* PlayerName(uint32_t playerId) {
    return CharCliPlayerGetName(playerId);
}

void CommCliShowText(uint32_t channel, const char16_t* codedText) {
    // Texts reach here from server messages too: one that is not coded text is no line.
    if (!codedText || !TextValidateCoded(codedText)) {
        LogWrite(LOG_TYPE_ERROR, "CommCliShowText (channel %u): not a coded text: dropped", channel);
        return;
    }
    CommCliUiChat payload = {channel, TextTransformCoded(codedText, 13, 15, PlayerName)};
    FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE, (uintptr_t)&payload, 0);
}

uint32_t CommCliNoticeStringId(uint32_t type) {
    switch (type) {
    case 2: case 118: return 1646;
    case 21: case 23: return 501;
    case 28: return 715;
    case 31: return 1275;
    case 36: return 499;
    case 37: return 500;
    case 44: return 1268;
    case 52: return 1922;
    case 53: return 1920;
    case 54: return 1921;
    case 55: return 1918;
    case 65: return 1924;
    case 91: return 502;
    case 117: return 1919;
    case 123: return 1294;
    case 231: return 83574;
    default: return 1272;
    }
}
