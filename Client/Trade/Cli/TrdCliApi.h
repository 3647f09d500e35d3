#pragma once
// The trade client: the client's side of one player-to-player trade. It keeps whether a session
// is open, the local player's offer (gold and items), the partner's offered items and at most
// one request waiting for the server's answer, in property-context slot 22. The trade window
// calls the requests; the server answers each one and reports the partner's moves with its
// messages; every change is told to the windows by a UI message.

#include "Client/Ui/UiMsg.h"

#include <stdint.h>

// Requests (sent to the game server).
enum : uint32_t {
    TRADE_CS_ACKNOWLEDGE = 0,  // {partner u32}
    TRADE_CS_CANCEL = 1,
    TRADE_CS_ADD_ITEM = 2,     // {item id u32, quantity u8}
    TRADE_CS_SUBMIT_OFFER = 3, // {gold u32}
    TRADE_CS_REVOKE_ACCEPT = 4,
    TRADE_CS_REMOVE_ITEM = 5,  // {item id u32, quantity u8}
    TRADE_CS_MODIFY_OFFER = 6,
    TRADE_CS_ACCEPT = 7,
    TRADE_CS_COUNT = 8,
};

// Server messages.
enum : uint32_t {
    TRADE_SC_START = 0,         // {partner u32}
    TRADE_SC_REPLY = 1,         // {outcome u8}
    TRADE_SC_STATUS = 2,        // {status u8, value u32}
    TRADE_SC_FLAGS = 3,         // {flags u32}
    TRADE_SC_PARTNER_ITEM = 4,  // {item id u32, quantity u8}
    TRADE_SC_INVITE = 5,        // {partner u32}
    TRADE_SC_REQUEST = 6,
    TRADE_SC_PARTNER_RESET = 7,
    TRADE_SC_PARTNER_CLEAR = 8,
    TRADE_SC_END = 9,
    TRADE_SC_COUNT = 10,
};

// The session's flags word.
enum : uint32_t {
    TRADE_FLAG_SESSION = 1,
    TRADE_FLAG_SUBMITTED = 2,
    TRADE_FLAG_ACCEPTED = 4,
};

// The request waiting for its answer (0: none).
enum : uint32_t {
    TRADE_REQUEST_NONE = 0,
    TRADE_REQUEST_CANCEL = 1,
    TRADE_REQUEST_ACCEPT = 2,
    TRADE_REQUEST_ADD_ITEM = 3,
    TRADE_REQUEST_REVOKE_ACCEPT = 4,
    TRADE_REQUEST_REMOVE_ITEM = 5,
    TRADE_REQUEST_MODIFY_OFFER = 6,
    TRADE_REQUEST_SUBMIT_OFFER = 7,
};

// Outcomes of a reply.
enum : uint32_t {
    TRADE_OUTCOME_DONE = 0,
    TRADE_OUTCOME_REFUSED = 1,
    TRADE_OUTCOME_CLOSED = 2,  // the session ended without a trade
    TRADE_OUTCOME_3 = 3,       // passed to the window as it is
};

// The one status the server sends.
constexpr uint32_t TRADE_STATUS_OFFER_COUNT = 0;
// A trade window shows far fewer; the server that sends more has its extra items dropped.
constexpr unsigned TRADE_OFFER_MAX_ENTRIES = 64;

struct TradeOfferEntry {
    uint32_t itemId;
    uint32_t quantity;
};

// UI message payloads (a pointer to the record is the message's first word).
struct TradeUiStart {  // UI_MSG_TRADE_START
    uint32_t initiated;  // 1: the server started the session (message 0), 0: an invitation
    uint32_t partner;
};
struct TradeUiStatus {  // UI_MSG_TRADE_STATUS: the value twice
    uint32_t value;
    uint32_t value2;
};
struct TradeUiItem {  // UI_MSG_TRADE_OFFER_ITEM_ADDED and _REMOVED
    uint32_t itemId;
    uint32_t zero;
};

// Start-up, once each, before the first property context and the first game connection.
void TradeCliRegisterSlot();
void TradeCliRegisterMessages();
// The tables, for a server's stand-in that speaks them.
const struct MsgSendDef* TradeCliGetSendTable(unsigned* count);
const struct MsgRecvDef* TradeCliGetRecvTable(unsigned* count);

// Requests: each needs that no request is waiting; a refused one, or one the game connection
// did not take, returns false and changes nothing.
bool TradeCliCancel();  // true and nothing sent without a session
bool TradeCliAccept();
bool TradeCliAddItem(uint32_t itemId, uint32_t quantity);
bool TradeCliRevokeAccept();  // only once accepted
bool TradeCliRemoveItem(uint32_t itemId);  // only an item of the local offer
bool TradeCliModifyOffer();  // only once submitted
bool TradeCliSubmitOffer(uint32_t gold);  // only before submitting

// Accessors: gold, entry count and the entries, valid until the next change.
void TradeCliGetLocalOffer(uint32_t* gold, unsigned* count, const TradeOfferEntry** entries);
void TradeCliGetRemoteOffer(uint32_t* gold, unsigned* count, const TradeOfferEntry** entries);
uint32_t TradeCliGetFlags();
bool TradeCliIsRequestPending();
// True when a name is stored and equals name.
bool TradeCliIsPartner(const char16_t* name);
// Stores a copy of the partner's name, or forgets it (null).
void TradeCliSetText(const char16_t* name);
// Clears both offers, the flags and the waiting request.
void TradeCliReset();
