#pragma once
// The trade session's state in its property-context slot, and the operations the server's
// messages drive on it. Each operation checks what the message names against the session and
// drops (logged) what does not fit.

#include "Base/Rtl/Array.h"
#include "Client/Trade/Cli/TrdCliApi.h"

#include <stdint.h>

constexpr unsigned TRADE_OFFER_GROWTH_STEP = 32;

struct TradeCliOffer {
    uint32_t gold = 0;
    TArray<TradeOfferEntry> entries{TRADE_OFFER_GROWTH_STEP};
};

struct TradeCliContext {
    uint32_t flags = 0;
    uint32_t pendingRequest = TRADE_REQUEST_NONE;
    uint32_t argument1 = 0;  // item id or gold of the waiting request
    uint32_t argument2 = 0;  // its quantity
    TradeCliOffer localOffer;
    TradeCliOffer partnerOffer;
    char16_t* partnerName = nullptr;
};

void* ITradeCliContextCreate();
void ITradeCliContextDestroy(void* context);
TradeCliContext* ITradeCliGetContext();
// Both offers emptied (their room kept for the next session).
void ITradeCliClearOffers(TradeCliContext* context);

// The server's messages, by their fields; each returns what the handler returns.
int TradeCliOnStart(uint32_t partner);
int TradeCliOnReply(uint32_t outcome);
int TradeCliOnStatus(uint32_t status, uint32_t value);
int TradeCliOnFlags(uint32_t flags);
int TradeCliOnPartnerItem(uint32_t itemId, uint32_t quantity);
int TradeCliOnInvite(uint32_t partner);
int TradeCliOnRequest();
int TradeCliOnPartnerReset();
int TradeCliOnPartnerClear();
int TradeCliOnEnd();
