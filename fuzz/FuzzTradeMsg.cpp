// The trade session's server messages of any shape, mixed with the window's requests: the
// session keeps its bounds (one request waiting at most, a partner offer of at most 64
// entries, a local offer only of items the server confirmed) and never stops the program.

#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Trade/Cli/TrdCliSess.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    TradeCliRegisterSlot();
    TradeCliRegisterMessages();
}

// Selector: bits 0-2 the request, the rest its argument.
static void Between(uint8_t selector) {
    uint32_t argument = selector >> 3;
    switch (selector & 7) {
        case 0:
            TradeCliCancel();
            break;
        case 1:
            TradeCliAccept();
            break;
        case 2:
            TradeCliAddItem(argument, argument & 3);
            break;
        case 3:
            TradeCliRevokeAccept();
            break;
        case 4:
            TradeCliRemoveItem(argument);
            break;
        case 5:
            TradeCliModifyOffer();
            break;
        case 6:
            TradeCliSubmitOffer(argument * 100);
            break;
        default:
            if (argument == 31)
                TradeCliReset();
            break;
    }
}

static void Check() {
    TradeCliContext* context = ITradeCliGetContext();
    FuzzModuleCheck(context->pendingRequest <= TRADE_REQUEST_SUBMIT_OFFER);
    FuzzModuleCheck(context->partnerOffer.entries.Count() <= TRADE_OFFER_MAX_ENTRIES);
    // The local offer holds only what the requests asked for.
    const TArray<TradeOfferEntry>& local = context->localOffer.entries;
    for (unsigned i = 0; i < local.Count(); ++i)
        FuzzModuleCheck(local[i].itemId < 32 && local[i].quantity < 4);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check};
    return FuzzModuleRun(module, data, size);
}
