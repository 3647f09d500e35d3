#pragma once
// What the selection screen does when Play is pressed, when the world is entered and when a
// character is deleted, apart from its controls: the next step for the selected character,
// the play record handed to the pre-game frame, and the stored slot order without a deleted
// character.

#include "Client/Ui/Char/UiChSelectList.h"

#include <stdint.h>

enum UiChPlayStep : uint32_t {
    UI_CH_PLAY_ENTER,         // the network client's current character: enter at once
    UI_CH_PLAY_SELECT_FIRST,  // another character: the server plays it first (net event 35)
    UI_CH_PLAY_RENAME,        // the character must be renamed first
    UI_CH_PLAY_ERROR,         // the entry's play status is an error code to show
};

struct UiChPlayRecord {
    uint32_t key[4];
    char16_t name[UI_CH_NAME_UNITS];
    uint32_t summaryBytes;
    uint8_t summary[UI_CH_ENTRY_SUMMARY_BYTES];
    uint32_t friendStatus;
};

// The step for the named character; *errorCode the play status for UI_CH_PLAY_ERROR.
UiChPlayStep UiChSelectDecidePlay(const char16_t* name, uint32_t* errorCode);
// The record for entering with the named character. False, logged, when no entry has the name
// any more (the list changed under the screen): nothing is entered then.
bool UiChSelectMakePlayRecord(const char16_t* name, uint32_t friendStatus, UiChPlayRecord* record);
// Takes the deleted character out of the stored slot order, keeping the others' slots. False,
// logged, when the list has no such character.
bool UiChSelectForgetCharacter(const char16_t* name, unsigned slotCount);
// Whether the account has paid renames left (feature 89 against the renames used).
bool UiChSelectHasRenameCredits();
