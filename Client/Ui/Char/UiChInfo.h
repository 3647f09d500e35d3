#pragma once
// The character information panel of the selection screen ("Info"): lines about the selected
// character (name, professions, PvP or role-playing, chapter, level, last location) and four
// mode icons, or one line saying that its summary is invalid. The create param is the name.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CH_INFO_MSG_GET_CHAPTER = 85,      // lp: out i32, -1 while the summary is invalid
    UI_CH_INFO_MSG_GET_PVP = 86,          // lp: out u32
    UI_CH_INFO_MSG_GET_PRIMARY = 87,      // lp: out u32, 11 none
    UI_CH_INFO_MSG_GET_SECONDARY = 88,    // lp: out u32, 11 none
    UI_CH_INFO_MSG_GET_VALID = 89,        // lp: out u32
    UI_CH_INFO_MSG_SHOW = 90,             // wp: the name
};
enum : uint32_t {
    UI_CH_INFO_CHILD_CHAPTER = 0,
    UI_CH_INFO_CHILD_LEVEL = 1,
    UI_CH_INFO_CHILD_LOCATION = 2,
    UI_CH_INFO_CHILD_NAME = 3,
    UI_CH_INFO_CHILD_PROFESSIONS = 4,
    UI_CH_INFO_CHILD_INVALID = 5,
    UI_CH_INFO_CHILD_KIND = 6,
    UI_CH_INFO_CHILD_ICON = 7,  // 7 to 10
};
constexpr uint32_t UI_CH_INFO_NO_PROFESSION = 11;
enum : uint32_t {
    UI_CH_INFO_TEXT_NAME = 8,
    UI_CH_INFO_TEXT_NO_PROFESSION = 3,
    UI_CH_INFO_TEXT_LOCATION = 455,
    UI_CH_INFO_TEXT_ROLE_PLAY = 456,
    UI_CH_INFO_TEXT_PVP = 457,
    UI_CH_INFO_TEXT_LEVEL = 458,
    UI_CH_INFO_TEXT_INVALID = 460,
    UI_CH_INFO_TEXT_SPECIAL_LOCATION = 511,
    UI_CH_INFO_TEXT_TWO_PROFESSIONS = 767,
    UI_CH_INFO_TEXT_MALE = 11,  // the gender markers appended to the lines
    UI_CH_INFO_TEXT_FEMALE = 10,
};

uint32_t UiChInfoProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
