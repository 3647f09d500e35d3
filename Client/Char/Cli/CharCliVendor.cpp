// The accumulation lists, the vendor record and the vendor messages that hand the lists over.

#include "Client/Char/Cli/CharCliVendor.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <string.h>

namespace {

CharCliVendorState& State() {
    return ICharCliGetContext()->vendor;
}

void Broadcast(uint32_t msgId, const void* payload) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

// Appends the values whole, or logs and keeps the list as it was when they would overfill it.
void Append(unsigned list, uint32_t count, const uint32_t* values, const char* operation) {
    std::vector<uint32_t>& target = State().accumIntList[list];
    if (count > CHAR_ACCUM_LIST_MAX - target.size()) {
        LogWrite(LOG_TYPE_ERROR, "%s: %u values would take list %u past %u: dropped", operation, count, list,
                 CHAR_ACCUM_LIST_MAX);
        return;
    }
    target.insert(target.end(), values, values + count);
}

// Emptied, keeping the storage for the next offer.
void Consume(unsigned list) {
    State().accumIntList[list].clear();
}

CharCliAccumValues Update(uint32_t message, uint32_t kind) {
    const CharCliVendorState& state = State();
    CharCliAccumValues update = {};
    update.kind = kind;
    update.vendorAgent = state.vendorAgent;
    update.justOpened = state.justOpened;
    update.message = message;
    return update;
}

void SendUpdate(const CharCliAccumValues& update) {
    Broadcast(UI_MSG_CHAR_ACCUM_VALUES, &update);
    State().justOpened = 0;
}

CharCliVendorLists Lists(uint32_t a) {
    const CharCliVendorState& state = State();
    return {a, (uint32_t)state.accumIntList[0].size(), state.accumIntList[0].data(),
            (uint32_t)state.accumIntList[1].size(), state.accumIntList[1].data()};
}

}  // namespace

void CharCliOnAccumList0(uint32_t count, const uint32_t* values) {
    Append(0, count, values, "CharCliOnAccumList0");
}

void CharCliOnAccumList1(uint32_t count, const uint32_t* values) {
    Append(1, count, values, "CharCliOnAccumList1");
}

void CharCliOnAccumListSel(uint32_t which, uint32_t count, const uint32_t* values) {
    Append(which == 2 ? 1 : 0, count, values, "CharCliOnAccumListSel");
}

void CharCliOnVendorOpen(uint32_t agent) {
    if (CharCliAgent* controlled = CharCliGetControlledRecord())
        CharCliFaceAgent(controlled, agent);
    CharCliVendorState& state = State();
    state.vendorAgent = agent;
    state.justOpened = 1;
}

void CharCliOnItemUnlocks(uint32_t a) {
    CharCliVendorLists lists = Lists(a);
    lists.count1 = 0;
    lists.list1 = nullptr;
    Broadcast(UI_MSG_VENDOR_ITEM_UNLOCKS, &lists);
    Consume(0);
}

void CharCliOnTraderItems(uint32_t a) {
    const CharCliVendorLists lists = Lists(a);
    // Items and prices go in pairs: lists that do not pair up are no offer.
    if (lists.count0 != lists.count1)
        LogWrite(LOG_TYPE_ERROR, "CharCliOnTraderItems: %u items with %u prices: dropped", lists.count0,
                 lists.count1);
    else
        Broadcast(UI_MSG_VENDOR_TRADER_ITEMS, &lists);
    Consume(0);
    Consume(1);
}

void CharCliOnSkillUnlocks(uint32_t a) {
    const CharCliVendorLists lists = Lists(a);
    Broadcast(UI_MSG_VENDOR_SKILL_UNLOCKS, &lists);
    Consume(0);
    Consume(1);
}

void CharCliOnSkillCaptureOpen() {
    const CharCliVendorLists lists = Lists(0);
    Broadcast(UI_MSG_SKILL_CAPTURE_OPEN, &lists);
    Consume(0);
    Consume(1);
}

void CharCliOnSkillCaptureDone() {
    FrameBroadcastMessage(UI_MSG_SKILL_CAPTURE_DONE, 0, 0);
}

void CharCliOnHeroUnlocks(uint32_t a, uint32_t count, const CharCliUnlockRecord* records) {
    const CharCliHeroUnlocks unlocks = {a, count, records};
    Broadcast(UI_MSG_VENDOR_HERO_UNLOCKS, &unlocks);
}

// Service updates

void CharCliOnVendorService(uint32_t kind, uint32_t value) {
    CharCliAccumValues update = Update(195, kind);
    update.word3 = value;
    SendUpdate(update);
}

void CharCliOnVendorMsg197(uint32_t kind, const char16_t* text) {
    std::vector<uint32_t>& list = State().accumIntList[0];
    // The first value leads the offer: without it there is nothing to show.
    if (list.empty()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnVendorMsg197: kind %u came with no values: dropped", kind);
        return;
    }
    CharCliAccumValues update = Update(197, kind);
    update.value = 1.0f;
    update.count = (uint32_t)list.size() - 1;
    update.values = list.data() + 1;
    update.text = text;
    update.last = list[0];
    SendUpdate(update);
    Consume(0);
}

void CharCliOnVendorMsg199(uint32_t kind, uint32_t a, uint32_t count, const uint32_t* values) {
    CharCliAccumValues update = Update(199, kind);
    update.word3 = a;
    update.count = count;
    update.values = values;
    SendUpdate(update);
}

void CharCliOnVendorMsg200(uint32_t kind, uint32_t a, uint32_t b) {
    CharCliAccumValues update = Update(200, kind);
    update.a = a;
    update.b = b;
    SendUpdate(update);
}

void CharCliOnVendorMsg201(uint32_t kind, uint32_t a) {
    CharCliAccumValues update = Update(201, kind);
    update.a = a;
    SendUpdate(update);
}

void CharCliOnVendorMsg202(uint32_t kind, uint32_t valueBits) {
    const std::vector<uint32_t>& list = State().accumIntList[0];
    CharCliAccumValues update = Update(202, kind);
    memcpy(&update.value, &valueBits, sizeof(update.value));
    update.count = (uint32_t)list.size();
    update.values = list.data();
    SendUpdate(update);
    Consume(0);
}

void CharCliOnVendorMsg203(uint32_t kind) {
    if (kind == CHAR_VENDOR_KIND_PAIRS) {
        const std::vector<uint32_t>& list = State().accumIntList[0];
        std::vector<CharCliVendorPair> pairs(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            pairs[i] = {list[i] & 0x7FFFFFFFu, list[i] >> 31};
        CharCliAccumValues update = Update(203, kind);
        update.count = (uint32_t)pairs.size();
        update.pairs = pairs.data();
        SendUpdate(update);
    }
    Consume(0);
}

void CharCliOnVendorMsg205(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    if (kind != CHAR_VENDOR_KIND_ABC && kind != CHAR_VENDOR_KIND_AB)
        return;
    CharCliAccumValues update = Update(205, kind);
    update.a = a;
    update.b = b;
    if (kind == CHAR_VENDOR_KIND_ABC)
        update.c = c;
    SendUpdate(update);
}

// Other vendor messages

void CharCliOnVendorUpdate(uint32_t service, uint32_t value) {
    const uint32_t payload[2] = {service, value};
    Broadcast(UI_MSG_VENDOR_UPDATE, payload);
}

void CharCliOnVendorTransactionDone(uint32_t result) {
    const uint32_t payload[1] = {result};
    Broadcast(UI_MSG_VENDOR_TRANSACTION_DONE, payload);
}

void CharCliOnVendorUnlockResult(uint32_t a, uint32_t value) {
    const uint32_t payload[3] = {CHAR_VENDOR_UNLOCK_SERVICE, a, value};
    Broadcast(UI_MSG_VENDOR_UNLOCK_RESULT, payload);
}

void CharCliOnVendorQuote(uint32_t item, uint32_t price) {
    const uint32_t payload[2] = {item, price};
    Broadcast(UI_MSG_VENDOR_QUOTE, payload);
}

uint32_t CharCliVendorGetAgent() {
    return State().vendorAgent;
}

bool CharCliVendorIsJustOpened() {
    return State().justOpened != 0;
}

const std::vector<uint32_t>& CharCliVendorGetList(unsigned list) {
    ASSERT_MSG(list < CHAR_ACCUM_LISTS, "list < CHAR_ACCUM_LISTS");
    return State().accumIntList[list];
}
