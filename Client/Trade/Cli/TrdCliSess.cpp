#include "Client/Trade/Cli/TrdCliSess.h"

#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

void* ITradeCliContextCreate() {
    return new TradeCliContext;
}

void ITradeCliContextDestroy(void* value) {
    TradeCliContext* context = (TradeCliContext*)value;
    if (!context)
        return;
    MemFree(context->partnerName);
    delete context;
}

TradeCliContext* ITradeCliGetContext() {
    return (TradeCliContext*)MsgModuleGetState(PROP_SLOT_TRADE);
}

static void ClearOffer(TradeCliOffer* offer) {
    offer->gold = 0;
    offer->entries.Trim(0);
}

void ITradeCliClearOffers(TradeCliContext* context) {
    ClearOffer(&context->localOffer);
    ClearOffer(&context->partnerOffer);
}

static void Broadcast(uint32_t msgId, const void* payload = nullptr) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

static void BroadcastItem(uint32_t msgId, uint32_t itemId) {
    TradeUiItem item = {itemId, 0};
    Broadcast(msgId, &item);
}

// The session ends, by a trade or without one: the windows see every local item leave and
// then the end, while both offers are still there to read; then everything goes.
static void EndSession(TradeCliContext* context, uint32_t msgId) {
    const TArray<TradeOfferEntry>& entries = context->localOffer.entries;
    for (unsigned i = 0; i < entries.Count(); ++i)
        BroadcastItem(UI_MSG_TRADE_OFFER_ITEM_REMOVED, entries[i].itemId);
    Broadcast(msgId);
    context->flags = 0;
    context->pendingRequest = TRADE_REQUEST_NONE;
    ITradeCliClearOffers(context);
}

static int OpenSession(uint32_t initiated, uint32_t partner) {
    TradeCliContext* context = ITradeCliGetContext();
    context->flags |= TRADE_FLAG_SESSION;
    TradeUiStart start = {initiated, partner};
    Broadcast(UI_MSG_TRADE_START, &start);
    return 1;
}

int TradeCliOnStart(uint32_t partner) {
    // The server waits for the acknowledgement; a link that cannot take it has nobody to trade.
    uint32_t record[2] = {TRADE_CS_ACKNOWLEDGE, partner};
    MsgModuleSend(sizeof(record), record);
    return OpenSession(1, partner);
}

int TradeCliOnInvite(uint32_t partner) {
    return OpenSession(0, partner);
}

static void ClearArguments(TradeCliContext* context) {
    context->argument1 = 0;
    context->argument2 = 0;
}

// The waiting request was carried out.
static void ReplyDone(TradeCliContext* context) {
    TradeCliOffer* local = &context->localOffer;
    switch (context->pendingRequest) {
        case TRADE_REQUEST_ADD_ITEM:
            local->entries.Add({context->argument1, context->argument2});
            BroadcastItem(UI_MSG_TRADE_OFFER_ITEM_ADDED, context->argument1);
            ClearArguments(context);
            break;
        case TRADE_REQUEST_REVOKE_ACCEPT:
            context->flags &= ~(TRADE_FLAG_SUBMITTED | TRADE_FLAG_ACCEPTED);
            context->argument1 = 0;
            break;
        case TRADE_REQUEST_REMOVE_ITEM:
            for (unsigned i = 0; i < local->entries.Count(); ++i) {
                if (local->entries[i].itemId == context->argument1 && local->entries[i].quantity == context->argument2) {
                    local->entries.DeleteOrdered(i);
                    BroadcastItem(UI_MSG_TRADE_OFFER_ITEM_REMOVED, context->argument1);
                    break;
                }
            }
            ClearArguments(context);
            break;
        case TRADE_REQUEST_MODIFY_OFFER:
            context->flags &= ~TRADE_FLAG_SUBMITTED;
            context->argument1 = 0;
            break;
        case TRADE_REQUEST_SUBMIT_OFFER:
            local->gold = context->argument1;
            context->argument1 = 0;
            break;
        default:
            break;
    }
    context->pendingRequest = TRADE_REQUEST_NONE;
    Broadcast(UI_MSG_TRADE_REPLY_DONE);
}

// The server refused it: what the request set at once is taken back.
static void ReplyRefused(TradeCliContext* context) {
    switch (context->pendingRequest) {
        case TRADE_REQUEST_ACCEPT:
            context->flags &= ~TRADE_FLAG_ACCEPTED;
            break;
        case TRADE_REQUEST_ADD_ITEM:
        case TRADE_REQUEST_REMOVE_ITEM:
            ClearArguments(context);
            break;
        case TRADE_REQUEST_SUBMIT_OFFER:
            context->flags &= ~TRADE_FLAG_SUBMITTED;
            context->argument1 = 0;
            break;
        default:
            break;
    }
    context->pendingRequest = TRADE_REQUEST_NONE;
    Broadcast(UI_MSG_TRADE_REPLY_REFUSED);
}

int TradeCliOnReply(uint32_t outcome) {
    TradeCliContext* context = ITradeCliGetContext();
    if (!(context->flags & TRADE_FLAG_SESSION))
        return MsgModuleDrop("TradeCliOnReply", TRADE_SC_REPLY, "outcome without a session", outcome);
    switch (outcome) {
        case TRADE_OUTCOME_DONE:
        case TRADE_OUTCOME_REFUSED:
            // An answer to a request the client never made would tell the window of one.
            if (context->pendingRequest == TRADE_REQUEST_NONE)
                return MsgModuleDrop("TradeCliOnReply", TRADE_SC_REPLY, "outcome without a request", outcome);
            if (outcome == TRADE_OUTCOME_DONE)
                ReplyDone(context);
            else
                ReplyRefused(context);
            return 1;
        case TRADE_OUTCOME_CLOSED:
            EndSession(context, UI_MSG_TRADE_CANCELLED);
            return 1;
        case TRADE_OUTCOME_3:
            Broadcast(UI_MSG_TRADE_SESSION_3);
            return 1;
        default:
            return MsgModuleDrop("TradeCliOnReply", TRADE_SC_REPLY, "outcome", outcome);
    }
}

int TradeCliOnStatus(uint32_t status, uint32_t value) {
    if (status != TRADE_STATUS_OFFER_COUNT)
        return MsgModuleDrop("TradeCliOnStatus", TRADE_SC_STATUS, "status", status);
    TradeUiStatus payload = {value, value};
    Broadcast(UI_MSG_TRADE_STATUS, &payload);
    return 1;
}

int TradeCliOnFlags(uint32_t flags) {
    ITradeCliGetContext()->flags = flags;
    Broadcast(UI_MSG_TRADE_FLAGS);
    return 1;
}

int TradeCliOnPartnerItem(uint32_t itemId, uint32_t quantity) {
    TradeCliContext* context = ITradeCliGetContext();
    if (!(context->flags & TRADE_FLAG_SESSION))
        return MsgModuleDrop("TradeCliOnPartnerItem", TRADE_SC_PARTNER_ITEM, "item without a session", itemId);
    if (!itemId)
        return MsgModuleDrop("TradeCliOnPartnerItem", TRADE_SC_PARTNER_ITEM, "item id", itemId);
    TArray<TradeOfferEntry>& entries = context->partnerOffer.entries;
    if (entries.Count() >= TRADE_OFFER_MAX_ENTRIES)
        return MsgModuleDrop("TradeCliOnPartnerItem", TRADE_SC_PARTNER_ITEM, "item beyond a full offer", itemId);
    entries.Add({itemId, quantity});
    return 1;
}

int TradeCliOnRequest() {
    Broadcast(UI_MSG_TRADE_REQUEST);
    return 1;
}

int TradeCliOnPartnerReset() {
    TradeCliContext* context = ITradeCliGetContext();
    ClearOffer(&context->partnerOffer);
    context->flags &= ~TRADE_FLAG_ACCEPTED;
    Broadcast(UI_MSG_TRADE_OFFER_RESET);
    return 1;
}

int TradeCliOnPartnerClear() {
    ClearOffer(&ITradeCliGetContext()->partnerOffer);
    Broadcast(UI_MSG_TRADE_OFFER_RESET);
    return 1;
}

int TradeCliOnEnd() {
    TradeCliContext* context = ITradeCliGetContext();
    if (!(context->flags & TRADE_FLAG_SESSION))
        return MsgModuleDrop("TradeCliOnEnd", TRADE_SC_END, "end without a session", 0);
    EndSession(context, UI_MSG_TRADE_COMPLETED);
    return 1;
}
