#include "Client/Trade/Cli/TrdCliApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Client/Trade/Cli/TrdCliSess.h"
#include "Net/Msg/MsgModule.h"

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

static const MsgField s_csAcknowledge[] = {TRADE_CS_ACKNOWLEDGE, F_U32};
static const MsgField s_csCancel[] = {TRADE_CS_CANCEL};
static const MsgField s_csAddItem[] = {TRADE_CS_ADD_ITEM, F_U32, F_U8};
static const MsgField s_csSubmitOffer[] = {TRADE_CS_SUBMIT_OFFER, F_U32};
static const MsgField s_csRevokeAccept[] = {TRADE_CS_REVOKE_ACCEPT};
static const MsgField s_csRemoveItem[] = {TRADE_CS_REMOVE_ITEM, F_U32, F_U8};
static const MsgField s_csModifyOffer[] = {TRADE_CS_MODIFY_OFFER};
static const MsgField s_csAccept[] = {TRADE_CS_ACCEPT};

static const MsgField s_scStart[] = {TRADE_SC_START, F_U32};
static const MsgField s_scReply[] = {TRADE_SC_REPLY, F_U8};
static const MsgField s_scStatus[] = {TRADE_SC_STATUS, F_U8, F_U32};
static const MsgField s_scFlags[] = {TRADE_SC_FLAGS, F_U32};
static const MsgField s_scPartnerItem[] = {TRADE_SC_PARTNER_ITEM, F_U32, F_U8};
static const MsgField s_scInvite[] = {TRADE_SC_INVITE, F_U32};
static const MsgField s_scRequest[] = {TRADE_SC_REQUEST};
static const MsgField s_scPartnerReset[] = {TRADE_SC_PARTNER_RESET};
static const MsgField s_scPartnerClear[] = {TRADE_SC_PARTNER_CLEAR};
static const MsgField s_scEnd[] = {TRADE_SC_END};

// Thin adapters: the record's fields to the session's operation.
static int RecvStart(const void* record, void*) {
    return TradeCliOnStart(MsgModuleRecordU32(record, 1));
}
static int RecvReply(const void* record, void*) {
    return TradeCliOnReply(MsgModuleRecordU32(record, 1));
}
static int RecvStatus(const void* record, void*) {
    return TradeCliOnStatus(MsgModuleRecordU32(record, 1), MsgModuleRecordU32(record, 2));
}
static int RecvFlags(const void* record, void*) {
    return TradeCliOnFlags(MsgModuleRecordU32(record, 1));
}
static int RecvPartnerItem(const void* record, void*) {
    return TradeCliOnPartnerItem(MsgModuleRecordU32(record, 1), MsgModuleRecordU32(record, 2));
}
static int RecvInvite(const void* record, void*) {
    return TradeCliOnInvite(MsgModuleRecordU32(record, 1));
}
static int RecvRequest(const void*, void*) {
    return TradeCliOnRequest();
}
static int RecvPartnerReset(const void*, void*) {
    return TradeCliOnPartnerReset();
}
static int RecvPartnerClear(const void*, void*) {
    return TradeCliOnPartnerClear();
}
static int RecvEnd(const void*, void*) {
    return TradeCliOnEnd();
}

static const MsgSendDef s_send[TRADE_CS_COUNT] = {
    {DEF(s_csAcknowledge)}, {DEF(s_csCancel)},       {DEF(s_csAddItem)},     {DEF(s_csSubmitOffer)},
    {DEF(s_csRevokeAccept)}, {DEF(s_csRemoveItem)}, {DEF(s_csModifyOffer)}, {DEF(s_csAccept)},
};
static const MsgRecvDef s_recv[TRADE_SC_COUNT] = {
    {DEF(s_scStart), RecvStart},
    {DEF(s_scReply), RecvReply},
    {DEF(s_scStatus), RecvStatus},
    {DEF(s_scFlags), RecvFlags},
    {DEF(s_scPartnerItem), RecvPartnerItem},
    {DEF(s_scInvite), RecvInvite},
    {DEF(s_scRequest), RecvRequest},
    {DEF(s_scPartnerReset), RecvPartnerReset},
    {DEF(s_scPartnerClear), RecvPartnerClear},
    {DEF(s_scEnd), RecvEnd},
};

void TradeCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_TRADE, ITradeCliContextCreate, ITradeCliContextDestroy);
}

void TradeCliRegisterMessages() {
    MsgModuleRegister(s_send, TRADE_CS_COUNT, s_recv, TRADE_SC_COUNT);
}

const MsgSendDef* TradeCliGetSendTable(unsigned* count) {
    *count = TRADE_CS_COUNT;
    return s_send;
}

const MsgRecvDef* TradeCliGetRecvTable(unsigned* count) {
    *count = TRADE_SC_COUNT;
    return s_recv;
}

// Requests

// Sends the record; only when it went out does the request wait for its answer.
static bool SendRequest(TradeCliContext* context, uint32_t request, unsigned bytes, const uint32_t* record) {
    if (!MsgModuleSend(bytes, record))
        return false;
    context->pendingRequest = request;
    return true;
}

static TradeCliContext* IdleContext() {
    TradeCliContext* context = ITradeCliGetContext();
    return context->pendingRequest == TRADE_REQUEST_NONE ? context : nullptr;
}

bool TradeCliCancel() {
    TradeCliContext* context = IdleContext();
    if (!context)
        return false;
    if (!(context->flags & TRADE_FLAG_SESSION))
        return true;
    uint32_t record[] = {TRADE_CS_CANCEL};
    return SendRequest(context, TRADE_REQUEST_CANCEL, sizeof(record), record);
}

bool TradeCliAccept() {
    TradeCliContext* context = IdleContext();
    if (!context)
        return false;
    uint32_t record[] = {TRADE_CS_ACCEPT};
    if (!SendRequest(context, TRADE_REQUEST_ACCEPT, sizeof(record), record))
        return false;
    context->flags |= TRADE_FLAG_ACCEPTED;
    return true;
}

bool TradeCliAddItem(uint32_t itemId, uint32_t quantity) {
    ASSERT(quantity <= 0xff);
    TradeCliContext* context = IdleContext();
    if (!context)
        return false;
    uint32_t record[] = {TRADE_CS_ADD_ITEM, itemId, quantity};
    if (!SendRequest(context, TRADE_REQUEST_ADD_ITEM, sizeof(record), record))
        return false;
    context->argument1 = itemId;
    context->argument2 = quantity;
    return true;
}

bool TradeCliRevokeAccept() {
    TradeCliContext* context = IdleContext();
    if (!context || !(context->flags & TRADE_FLAG_ACCEPTED))
        return false;
    uint32_t record[] = {TRADE_CS_REVOKE_ACCEPT};
    return SendRequest(context, TRADE_REQUEST_REVOKE_ACCEPT, sizeof(record), record);
}

bool TradeCliRemoveItem(uint32_t itemId) {
    TradeCliContext* context = IdleContext();
    if (!context)
        return false;
    const TArray<TradeOfferEntry>& entries = context->localOffer.entries;
    for (unsigned i = 0; i < entries.Count(); ++i) {
        if (entries[i].itemId != itemId)
            continue;
        uint32_t quantity = entries[i].quantity;
        uint32_t record[] = {TRADE_CS_REMOVE_ITEM, itemId, quantity};
        if (!SendRequest(context, TRADE_REQUEST_REMOVE_ITEM, sizeof(record), record))
            return false;
        context->argument1 = itemId;
        context->argument2 = quantity;
        return true;
    }
    return false;
}

bool TradeCliModifyOffer() {
    TradeCliContext* context = IdleContext();
    if (!context || !(context->flags & TRADE_FLAG_SUBMITTED))
        return false;
    uint32_t record[] = {TRADE_CS_MODIFY_OFFER};
    return SendRequest(context, TRADE_REQUEST_MODIFY_OFFER, sizeof(record), record);
}

bool TradeCliSubmitOffer(uint32_t gold) {
    TradeCliContext* context = IdleContext();
    if (!context || (context->flags & TRADE_FLAG_SUBMITTED))
        return false;
    uint32_t record[] = {TRADE_CS_SUBMIT_OFFER, gold};
    if (!SendRequest(context, TRADE_REQUEST_SUBMIT_OFFER, sizeof(record), record))
        return false;
    context->flags |= TRADE_FLAG_SUBMITTED;
    context->argument1 = gold;
    return true;
}

// Accessors

static void GetOffer(const TradeCliOffer& offer, uint32_t* gold, unsigned* count, const TradeOfferEntry** entries) {
    *gold = offer.gold;
    *count = offer.entries.Count();
    *entries = offer.entries.Ptr();
}

void TradeCliGetLocalOffer(uint32_t* gold, unsigned* count, const TradeOfferEntry** entries) {
    GetOffer(ITradeCliGetContext()->localOffer, gold, count, entries);
}

void TradeCliGetRemoteOffer(uint32_t* gold, unsigned* count, const TradeOfferEntry** entries) {
    GetOffer(ITradeCliGetContext()->partnerOffer, gold, count, entries);
}

uint32_t TradeCliGetFlags() {
    return ITradeCliGetContext()->flags;
}

bool TradeCliIsRequestPending() {
    return ITradeCliGetContext()->pendingRequest != TRADE_REQUEST_NONE;
}

bool TradeCliIsPartner(const char16_t* name) {
    const char16_t* stored = ITradeCliGetContext()->partnerName;
    return stored && name && !StrCmp(stored, name);
}

void TradeCliSetText(const char16_t* name) {
    TradeCliContext* context = ITradeCliGetContext();
    MemFree(context->partnerName);
    context->partnerName = StrDup(name);
}

void TradeCliReset() {
    TradeCliContext* context = ITradeCliGetContext();
    ITradeCliClearOffers(context);
    context->flags = 0;
    context->pendingRequest = TRADE_REQUEST_NONE;
    context->argument1 = 0;
}
