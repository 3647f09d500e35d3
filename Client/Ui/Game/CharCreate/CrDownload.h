#pragma once
// The files an item on the creation preview waits for before it is shown: its composite's
// files when the item is drawn from a composite, else its model file.

#include <stdint.h>
#include <vector>

// Set in the item data's flags when the item is drawn from a composite.
constexpr uint32_t CR_ITEM_FLAG_COMPOSITE = 0x4;

// Replaces files with the item's list. File ids come from the server: an id of 0 names no
// file and is skipped, so an item without files waits for nothing; an unknown item lists none.
void CrItemFileList(uint32_t item, std::vector<uint32_t>* files);
