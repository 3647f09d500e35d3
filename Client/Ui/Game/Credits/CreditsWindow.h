#pragma once
// The credits window: the categories of a chapter in a frame list, as a roll that scrolls
// once across its parent and then goes (the roll style's absence), and the category items
// with their title, subtitle and name lists.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CREDITS_STYLE_DIALOG = 0x1000,
};
enum : uint32_t {
    CREDITS_MSG_SET_CHAPTER = 85,  // wp: chapter
};
enum : uint32_t {
    CREDITS_CHILD_LIST = 0,
};

uint32_t CreditsWindowProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Create parameter: the credits row.
uint32_t CreditsCategoryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
