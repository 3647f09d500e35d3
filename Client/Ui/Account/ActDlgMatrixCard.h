#pragma once
// The matrix-card challenge: the card's grid with three cells marked in the order their
// digits are entered, a keypad placed anew at random on every layout, and a masked edit
// that collects the digits. Notifies 7 on cancel and 8 {code text} on submit.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    ACT_DLG_MATRIX_CHILD_TITLE = 0,
    ACT_DLG_MATRIX_CHILD_CANCEL = 1,
    ACT_DLG_MATRIX_CHILD_OK = 2,
    ACT_DLG_MATRIX_CHILD_EDIT = 3,
    ACT_DLG_MATRIX_CHILD_TEXT = 4,
    ACT_DLG_MATRIX_CHILD_GRID = 5,
    ACT_DLG_MATRIX_CHILD_KEYPAD = 6,
    ACT_DLG_MATRIX_NOTIFY_CANCEL = 7,
    ACT_DLG_MATRIX_NOTIFY_SUBMIT = 8,  // data: const char16_t*, at most ACT_MATRIX_CODE_CHARS; wiped after
    ACT_MATRIX_CODE_CHARS = 32,
    ACT_MATRIX_ROW_COUNT = 10,
    ACT_MATRIX_COLUMN_COUNT = 10,
    ACT_MATRIX_CARD_CELLS = 81,  // a 9 x 9 card read row by row
    ACT_MATRIX_KEY_DIGITS = 10,
    ACT_MATRIX_KEY_CLEAR = 10,
    // Cell kinds and the cell's messages.
    ACT_MATRIX_CELL_PLAIN = 0,
    ACT_MATRIX_CELL_LABEL = 1,
    ACT_MATRIX_CELL_CHALLENGE = 2,
    ACT_MATRIX_CELL_TYPES = 3,
    ACT_MATRIX_CELL_MSG_SET_LABEL = 85,      // wp: the character shown
    ACT_MATRIX_CELL_MSG_SET_CHALLENGE = 86,  // wp: the order number's character
    ACT_MATRIX_CELL_MSG_GET_TYPE = 87,       // returns the kind
    // The keypad's notifications.
    ACT_MATRIX_KEYPAD_NOTIFY_DIGIT = 7,  // data: the digit
    ACT_MATRIX_KEYPAD_NOTIFY_CLEAR = 8,
};

// The create parameter: a pointer to this.
struct ActMatrixChallenge {
    uint32_t cells[3];
};

// The grid code of a card cell (row and column 0 hold the labels); false above the card.
bool ActMatrixCardCellCode(uint32_t cell, uint32_t* code);
// A fresh placement of the ten digit keys: positions[key] is the key's place, 0 to 9,
// each place taken once. False (and the identity) when the system has no randomness.
bool ActMatrixCardShuffle(uint8_t positions[ACT_MATRIX_KEY_DIGITS]);

uint32_t ActDlgMatrixCardProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
