#pragma once
// The data files that composite parts are drawn from, listed for the download module.

#include <stdint.h>
#include <vector>

// Header bit of a record only the developers' builds use: its files are never listed.
constexpr uint32_t COMPOSITE_FLAG_DEV = 0x20000;
// The first composite type that is an item rather than a body part.
constexpr unsigned COMPOSITE_TYPE_ITEM_FIRST = 14;

// Appends the non-zero file ids of each composite's slots, in slot order, duplicates kept.
// Ids are the server's: id 0 and ids past the loaded records are logged and skipped; a
// composite that is not an item is logged and still listed.
void CompositeEnumFiles(unsigned count, const uint32_t* compositeIds, std::vector<uint32_t>* files);
