#pragma once
// The files an item on the creation preview waits for before it is shown, whether they are
// here yet, and the strip that shows an icon per equipment slot still waiting.
//
// The readiness cache remembers each file asked for: the first ask requests it from the file
// server; later asks open it from the archive and answer true once its read is done, which
// stays known. It lives until the preview doll's class goes (CrFileCacheClear).

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>
#include <vector>

// Set in the item data's flags when the item is drawn from a composite.
constexpr uint32_t CR_ITEM_FLAG_COMPOSITE = 0x4;

// Replaces files with the item's list. File ids come from the server: an id of 0 names no
// file and is skipped, so an item without files waits for nothing; an unknown item lists none.
void CrItemFileList(uint32_t item, std::vector<uint32_t>* files);

// Whether the file is in the archive and read; the first ask requests it.
bool CrFileReady(uint32_t fileId, bool closeWhenDone);
// Every file of the item ready, checked in order (the first one missing stops the check);
// scratch holds the list.
bool CrItemFilesReady(uint32_t item, std::vector<uint32_t>* scratch);
// Closes every open file and forgets every node.
void CrFileCacheClear();
// Tests: nodes, and whether one is marked ready.
unsigned CrFileCacheCount();
bool CrFileCacheIsReady(uint32_t fileId);

// The download strip: a text and one icon per waiting equipment slot, sliding into place.
enum : uint32_t {
    CR_DOWNLOAD_CHILD_TEXT = 0,
    CR_DOWNLOAD_CHILD_ICON0 = 1,  // the equipment slot's icon: child slot + 1
};
enum : uint32_t {
    CR_DOWNLOAD_MSG_ADD = 85,     // wp: equipment slot
    CR_DOWNLOAD_MSG_REMOVE = 86,  // wp: equipment slot
    // Tests: the waiting slots in strip order into a uint32_t[9]; answers their count.
    CR_DOWNLOAD_MSG_GET_SLOTS = 87,
};
constexpr uint32_t CR_DOWNLOAD_NO_ICON = 8;
constexpr float CR_DOWNLOAD_ICON_PITCH = 28;
// The strip image of an equipment slot, CR_DOWNLOAD_NO_ICON for the weapons.
uint32_t CrDownloadIcon(uint32_t equipSlot);

uint32_t CrDownloadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
