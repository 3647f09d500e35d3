#include "Client/Account/Cli/AcctCliContext.h"

#include "Base/Rtl/Prop.h"
#include "Client/Account/Cli/AcctCliTemplate.h"
#include "Net/Msg/MsgModule.h"

void* IAccountCliContextCreate() {
    AccountCliContext* context = new AccountCliContext;
    context->templates = IAcctCliTemplateStoreCreate();
    return context;
}

void IAccountCliContextFree(void* value) {
    AccountCliContext* context = (AccountCliContext*)value;
    if (!context)
        return;
    IAcctCliTemplateStoreFree(context->templates);
    delete context;
}

AccountCliContext* IAccountCliGetContext() {
    return (AccountCliContext*)MsgModuleGetState(PROP_SLOT_ACCOUNT);
}
