#pragma once
// The type-the-name confirmation that a character's deletion asks for: a prompt (child 0), an
// edit (child 1) and two buttons, the confirming one (child 2) enabled only while the edit
// holds the name, and Cancel (child 3).

#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    NAME_CONFIRM_CHILD_PROMPT = 0,
    NAME_CONFIRM_CHILD_EDIT = 1,
    NAME_CONFIRM_CHILD_OK = 2,
    NAME_CONFIRM_CHILD_CANCEL = 3,
};
enum : uint32_t {
    NAME_CONFIRM_NOTIFY_OK = 7,  // data: the name
    NAME_CONFIRM_NOTIFY_CANCEL = 8,
};

// Whether typed, trimmed and with every run of blanks collapsed to one, is the name; capitals
// must be the name's own.
bool NameConfirmMatches(const char16_t* typed, const char16_t* name);
// A child's notification to the dialog: an edit change enables the confirming button by the
// match; the buttons notify the dialog's parent and destroy the dialog.
void NameConfirmOnChildNotify(uint32_t dialog, const char16_t* name, const FrameNotification& notification);
void NameConfirmMeasure(uint32_t dialog, const FrameMeasureMsg& msg);
