#pragma once
// The page that lists a category's rows as item tiles in a scrolling list with a title. When
// the category changes the list slides up out of the screen, is refilled and slides back;
// cart and account changes refill it in place, keeping the scroll position.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t STORE_CATEGORY_NONE = 2;
constexpr uint32_t STORE_CATEGORY_PAGE_CHILD_VIEW = 0;
constexpr uint32_t STORE_CATEGORY_VIEW_STYLES = 0x20300;
constexpr float STORE_CATEGORY_SLIDE_SECONDS = 0.125f;

enum : uint32_t {
    STORE_CATEGORY_TITLE_MSG_SET = FRAME_MSG_EX,  // 85: wparam a category, 2 fades the title out
};

enum : uint32_t {
    STORE_CATEGORY_TITLE_CHILD_TEXT = 0,
    STORE_CATEGORY_TITLE_CHILD_ARROW = 1,
};

// The order key of a row's tile (lower first); rows outside the table sort last.
uint32_t StoreCategorySortKey(uint32_t rowId);
uint32_t StoreCategoryTitleTextId(uint32_t category);

uint32_t StoreCategoryPage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCategoryTitle(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// For tests: the page's list frame, its slide {current, target}, the category it holds and
// how many refills it did.
uint32_t IStoreCategoryPageGetList(uint32_t frameId);
bool IStoreCategoryPageGetSlide(uint32_t frameId, float* current, float* target);
uint32_t IStoreCategoryPageGetCategory(uint32_t frameId);
uint32_t IStoreCategoryPageGetRefills(uint32_t frameId);
uint32_t IStoreCategoryTitleGetCategory(uint32_t frameId);
