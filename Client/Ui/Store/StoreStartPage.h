#pragma once
// The store's home page: a headline, the promotion banner of the current offer and a section
// of featured item tiles. The banner opens the offered row's details in its category; the
// section's header opens the upgrades. The banner type and the featured rows are chosen at
// creation from the promotion flags the store was opened with.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    STORE_START_CHILD_BANNER = 0,
    STORE_START_CHILD_CAPTION = 1,
    STORE_START_CHILD_FEATURED = 2,
    STORE_START_CHILD_HEADLINE = 4,
};
enum : uint32_t {
    STORE_SECTION_CHILD_HEADER = 0,
    STORE_SECTION_CHILD_LIST = 1,
};
constexpr uint32_t STORE_BANNER_DEFAULT = 12;

// The banner of the promotion flags (the first match) and the row its click opens
// (STORE_ROW_NONE: none).
uint32_t StoreStartBannerType(uint32_t promotionFlags);
uint32_t StoreStartOfferRow(uint32_t promotionFlags);

// Create parameter: the section number.
uint32_t StoreStartSection(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreStartSectionHeader(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// For tests: the start page's section frame.
uint32_t IStoreStartPageGetSection(uint32_t frameId);
