#pragma once
// The credits: one category per credits row of a chapter (a title, a subtitle, a list of
// names in one column and a list in two), shown as a roll that scrolls once across the view
// after a campaign's end or in a dialog with a chapter list. This module holds what the
// window and its categories decide: a chapter's rows, where each name goes, and the roll.

#include "Client/Const/Tool/ConstCredits.h"

#include <stdint.h>
#include <string>
#include <vector>

// Child codes of a category.
enum : uint32_t {
    CREDITS_CHILD_TITLE = 0,
    CREDITS_CHILD_SUBTITLE = 1,
    CREDITS_CHILD_SINGLE_FIRST = 2,
    CREDITS_CHILD_SINGLE_TERM = 0x1000002,
    CREDITS_CHILD_DOUBLE_FIRST = 0x1000003,
    CREDITS_CHILD_DOUBLE_TERM = 0x11000003,
};
constexpr float CREDITS_ROLL_SPEED = 16;  // units a second

// The rows of a chapter, in order (none for chapters without credits).
std::vector<const ConstCreditsRow*> CreditsGetChapterRows(int32_t chapter);

// A list text's names, split at ';'.
std::vector<std::u16string> CreditsSplitNames(const std::u16string& list);

struct CreditsName {
    uint32_t childCode;
    std::u16string name;
};
// Where a decoded list's names go, from its first child code up to (not including) its
// limit. A list with more names than codes keeps the first ones (the rest are logged).
// hasSingleList: whether the category has a one-column list; without one, a two-column
// list whose first name is empty goes into the single column instead.
std::vector<CreditsName> CreditsPlaceNames(uint32_t firstCode, const std::u16string& list, bool hasSingleList,
                                           uint32_t limit = 0);
// 0 for the left column, 1 for the right; the single column and titles answer 0.
unsigned CreditsColumnOf(uint32_t childCode);

// The roll: started at a time, laid out once it knows its list's height.
struct CreditsRoll {
    uint32_t lastMs;
    float offset;
    float end;
};
void CreditsRollStart(CreditsRoll* roll, uint32_t nowMs);
void CreditsRollLayout(CreditsRoll* roll, float viewHeight, float listHeight);
// Answers false once the roll has passed (the window goes then).
bool CreditsRollStep(CreditsRoll* roll, uint32_t nowMs);
