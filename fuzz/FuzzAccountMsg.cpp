// The account client's server messages of any shape, mixed with the windows' reads and the
// mission client's reset: the feature table stays sorted below ACCOUNT_FEATURES, notices keep
// one entry per promotion key, the PvP unlock lists stay sorted with every entry inside its
// pool and no more dead values than live ones, and nothing stops the program.

#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/Account/Cli/AcctCliContext.h"
#include "Client/Account/Cli/AcctCliUnlock.h"
#include "Client/Const/Programmer/ConstAccount.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    ItemCliRegisterSlot();
    AccountCliRegisterSlot();
    AccountCliRegisterMessages();
}

// Selector: bits 0-1 the call, the rest its argument.
static void Between(uint8_t selector) {
    const uint32_t argument = selector >> 2;
    switch (selector & 3) {
        case 0:
            AccountCliFeatureGetAvailable(argument);
            AccountCliPromotionGetFirst();
            break;
        case 1: {
            const char16_t *name, *description;
            AccountCliUnlockGetDescription(argument * 7, argument & 1, &name, &description);
            break;
        }
        case 2:
            if (argument == 63)
                AccountCliReset();
            break;
        default:
            break;
    }
}

static void CheckList(const AccountPvpList& list) {
    unsigned live = 0;
    for (unsigned i = 0; i < list.entries.Count(); ++i) {
        const AccountPvpEntry& entry = list.entries[i];
        FuzzModuleCheck(entry.unlockIndex < ITEM_PVP_UNLOCK_COUNT);
        FuzzModuleCheck(entry.firstValue + entry.valueCount <= list.values.Count());
        live += entry.valueCount;
    }
    FuzzModuleCheck(live <= list.values.Count());
}

static void Check() {
    AccountCliContext* context = IAccountCliGetContext();
    for (unsigned i = 0; i < context->features.Count(); ++i) {
        FuzzModuleCheck(context->features[i].id < ACCOUNT_FEATURES);
        FuzzModuleCheck(i == 0 || context->features[i - 1].id < context->features[i].id);
    }
    for (unsigned i = 0; i < context->notices.Count(); ++i) {
        FuzzModuleCheck(context->notices[i].key < ACCOUNT_PROMOTIONS);
        for (unsigned j = 0; j < i; ++j)
            FuzzModuleCheck(context->notices[j].key != context->notices[i].key);
    }
    const AccountPvpList& pvp = context->pvp;
    CheckList(pvp);
    CheckList(context->staged);
    for (unsigned i = 0; i < pvp.entries.Count(); ++i) {
        FuzzModuleCheck(i == 0 || pvp.entries[i - 1].unlockIndex < pvp.entries[i].unlockIndex);
        FuzzModuleCheck(pvp.bits.TestBit(pvp.entries[i].unlockIndex));
    }
    unsigned dead = IAcctCliPvpDeadValues(pvp);
    FuzzModuleCheck(dead <= pvp.values.Count() - dead);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check};
    return FuzzModuleRun(module, data, size);
}
