#include "Client/Party/Cli/PyCliContext.h"

#include "Base/Rtl/Prop.h"
#include "Client/Party/Cli/PyCliParty.h"

void* IPartyCliContextCreate() {
    PartyCliContext* context = new PartyCliContext;
    PoolInit(&context->client.partyPool);
    return context;
}

void IPartyCliContextFree(void* value) {
    PartyCliContext* context = (PartyCliContext*)value;
    if (!context)
        return;
    IPartyCliResetContext(context);
    PoolFreeAll(&context->client.partyPool);
    delete context;
}

PartyCliContext* IPartyCliGetContext() {
    PartyCliContext* context = (PartyCliContext*)PropGetSlot(PROP_SLOT_PARTY);
    if (context)
        return context;
    static PartyCliContext* s_shared = (PartyCliContext*)IPartyCliContextCreate();
    return s_shared;
}
