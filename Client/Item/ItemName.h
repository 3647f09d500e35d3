#pragma once
// The item name composer: the name (with its quantity), singular name and description of an
// item, as coded texts kept with the item so that windows read them without composing.
// Until the composer's rules are written the texts are empty coded strings.

namespace ItemClient {
struct CItem;
}

// Composes the name and description, and the singular name with all.
void ItemNameCompose(ItemClient::CItem* item, bool all);
