#pragma once
// The game masters' text-style list: for every text style of the interface a sample and a
// description of its font, effects, colour and line height, then samples of the named text
// colours, in a scrolled list.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>
#include <string>

constexpr unsigned DLG_DEV_TEXT_STYLES = 15;
constexpr uint32_t DLG_DEV_TEXT_CHROME = 89;
constexpr uint32_t DLG_DEV_TEXT_DESCRIPTION_COLOR = 0xFFC7F0FE;

const char* DlgDevTextStyleName(unsigned style);
const char* DlgDevTextFontName(unsigned fontType);
// The description of one style, as the list shows it.
std::string DlgDevTextDescribe(unsigned style, unsigned fontType, uint32_t effects, uint32_t red, uint32_t green,
                               uint32_t blue, float height);
// The named colours sampled after the styles, and their count.
extern const char* const DLG_DEV_TEXT_COLORS[];
extern const unsigned DLG_DEV_TEXT_COLOR_COUNT;

uint32_t DlgDevTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The list's frame list (inside its scroll view).
uint32_t DlgDevTextGetList(uint32_t dialog);
