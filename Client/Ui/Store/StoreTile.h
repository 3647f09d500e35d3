#pragma once
// The store's item tiles: a row's picture with its name, which opens the row's details when
// clicked; the start page's featured section is a list of them, and so is the category page.
// A tile knows its row by its create parameter and answers it to the list's sorting.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t STORE_TILE_STYLE_COMPACT = 0x2000;  // picture above the caption, no arrow
constexpr uint32_t STORE_FEATURED_STYLES = 0x2300;
constexpr uint32_t STORE_FEATURED_SLOTS = 6;
constexpr uint32_t STORE_FEATURED_SECTION = 1;
constexpr uint32_t STORE_ART_TILE_ARROW = 200559;
constexpr float STORE_TILE_PICTURE_SIDE = 128;

enum : uint32_t {
    STORE_TILE_MSG_GET_ROW = FRAME_MSG_EX,     // 85: answers the row id
    STORE_TILE_MSG_MARK = FRAME_MSG_EX + 1,    // 86: wparam a row id; marks the tile of that row only
};

enum : uint32_t {
    STORE_TILE_CHILD_PICTURE = 0,
    STORE_TILE_CHILD_NAME = 1,
    STORE_TILE_CHILD_MARK = 2,
    STORE_TILE_CHILD_ARROW = 3,
};

// The featured slots for a cart's promotion flags (the first matching bit wins); a slot of
// STORE_ROW_NONE (100) is empty.
const uint8_t* StoreFeaturedRows(uint32_t promotionFlags);
// The pixels of a row's 256 x 256 picture that a tile shows.
void StoreTilePictureSize(uint32_t rowId, uint32_t* width, uint32_t* height);

// Create parameter: the row id.
uint32_t StoreItemTile(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Fills the section frame's list (its child 1) with the featured rows offered now.
void StoreStartSectionFill(uint32_t sectionFrameId);

// For tests: whether the tile has its selection mark and its picture.
bool IStoreTileIsMarked(uint32_t frameId);
bool IStoreTileHasPicture(uint32_t frameId);
