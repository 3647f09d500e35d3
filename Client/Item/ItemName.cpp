#include "Client/Item/ItemName.h"

#include "Client/Item/Cli/ItCliContext.h"

#include <string>

using namespace ItemClient;

static void Set(std::u16string** text) {
    if (!*text)
        *text = new std::u16string;
    (*text)->clear();
}

void ItemNameCompose(CItem* item, bool all) {
    Set(&item->name);
    Set(&item->description);
    if (all)
        Set(&item->singularName);
}
