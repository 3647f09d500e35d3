#pragma once
// The card steps of creation: the chapter cards (CrChapter), the profession cards
// (CrProfession) and the sex cards (CrSex). Each writes the chosen card into the context and tells the screen 7 on a
// confirming (double) selection. Create param: the CrContext. The card select is child 0.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t CR_STEP_CHILD_CARDS = 0;
constexpr uint32_t CR_STEP_NOTIFY_NEXT = 7;
enum : uint32_t {
    CR_PROFESSION_CHILD_DESCRIPTION = 1,
    CR_PROFESSION_CHILD_NAME = 2,
};
// Tests: the professions the cards offer, in card order, up to max; the count.
constexpr uint32_t CR_PROFESSION_MSG_GET_OFFERED = 85;  // wp: uint32_t* out (CHAR_PROFESSIONS), lp: uint32_t* count

// The description text of a profession (1 to 10).
uint32_t CrProfessionDescriptionText(uint32_t profession);
// The profession's name is shown for these text languages only.
bool CrProfessionNameShown(int32_t language);

uint32_t CrChapterProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CrProfessionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CrSexProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
