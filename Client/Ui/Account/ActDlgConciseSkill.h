#pragma once
// The one-time question of how skill descriptions read: a sample skill's long and concise
// descriptions side by side. Either choice stores the form and withdraws the offer, notifies
// the parent (7 the long form's button, 8 the concise one's) and closes the dialog.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    ACT_DLG_CONCISE_CHILD_FIRST = 0,
    ACT_DLG_CONCISE_CHILD_SECOND = 1,
    ACT_DLG_CONCISE_CHILD_QUESTION = 2,
    ACT_DLG_CONCISE_CHILD_FIRST_TEXT = 3,
    ACT_DLG_CONCISE_CHILD_SECOND_TEXT = 4,
    ACT_DLG_CONCISE_NOTIFY_FIRST = 7,
    ACT_DLG_CONCISE_NOTIFY_SECOND = 8,
    ACT_DLG_CONCISE_SAMPLE_SKILL = 345,
};
constexpr float ACT_DLG_CONCISE_MIN_WIDTH = 400;

uint32_t ActDlgConciseSkillProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The dialog with the game's dialog chrome pushed on it.
uint32_t ActDlgConciseSkillCreate(uint32_t parentId, uint32_t childCode);
