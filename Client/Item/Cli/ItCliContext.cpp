#include "Client/Item/Cli/ItCliContext.h"

#include "Client/Item/Cli/ItCliAgent.h"
#include "Client/Item/Cli/ItCliAssign.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/Cli/ItCliMarket.h"
#include "Client/Item/ItemName.h"
#include "Net/Msg/MsgModule.h"

void* IItemCliContextCreate() {
    ItemCliContext* context = new ItemCliContext;
    PoolInit(&context->bagPool);
    PoolInit(&context->itemPool);
    IItemCliAgentRegister();
    return context;
}

ItemCliContext* IItemCliGetContext() {
    return (ItemCliContext*)MsgModuleGetState(PROP_SLOT_ITEM);
}

static void Reset(ItemCliContext* context) {
    while (!context->inventoryTable.empty())
        IItemCliInvFree(context, context->inventoryTable.begin()->second);
    IItemCliBagFreeAll(context);
    IItemCliFreeAllItems(context);
    IItemCliResetFiles(context);
    IItemCliMarketReset(context);
}

void ItemCliReset() {
    Reset(IItemCliGetContext());
}

void IItemCliContextFree(void* value) {
    ItemCliContext* context = (ItemCliContext*)value;
    if (!context)
        return;
    Reset(context);
    IItemCliDestroyAllTimers(context);
    ItemNameDestroy(context->nameComposer);
    delete context;
}
