#pragma once
// The data files that composite parts are drawn from, listed for the download module.

#include "Client/Composite/CpsData.h"

#include <stdint.h>
#include <vector>


// Appends the non-zero file ids of each composite's slots, in slot order, duplicates kept.
// Ids are the server's: id 0 and ids past the loaded records are logged and skipped; a
// composite that is not an item is logged and still listed.
// Records with the developers' flag list nothing.
void CompositeEnumFiles(unsigned count, const uint32_t* compositeIds, std::vector<uint32_t>* files);
// Appends the files of every record but those with the developers' flag, in record and slot
// order; a texture slot lists its low-resolution variant (file id + 1).
void CompositeEnumAllFiles(std::vector<uint32_t>* files);
