#pragma once
// The appearance step: four pick groups (hair style, hair colour, face, skin colour), each a
// grid of up to 16 small model dolls that show the character with one choice applied. The
// group under the mouse is the active one: its cells are filled one per timer tick, so a
// change never rebuilds every composite in one frame, and it takes the arrow keys.
// Create param: the CrContext.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t CR_PICK_GROUPS = 4;
constexpr uint32_t CR_PICK_CELLS = 16;
constexpr uint32_t CR_PICK_COLUMNS = 4;
constexpr float CR_PICK_PITCH = 73;
constexpr float CR_PICK_FILL_SECONDS = 0.03125f;

enum : uint32_t {
    CR_PICK_CHILD_BACKGROUND = 0,
    CR_PICK_CHILD_LABEL = 1,
    CR_PICK_CHILD_SELECTION = 2,
    CR_PICK_CHILD_CELL0 = 3,  // to 18
};

// The arrow keys' actions as the pick groups register them.
enum : uint32_t {
    CR_PICK_KEY_DOWN = 28,
    CR_PICK_KEY_LEFT = 29,
    CR_PICK_KEY_RIGHT = 30,
    CR_PICK_KEY_UP = 31,
};

// Pick group messages.
enum : uint32_t {
    CR_PICK_MSG_ACTIVATE = FRAME_MSG_EX,  // wp: 1 active, 0 not
    // Tests: the group's state.
    CR_PICK_MSG_GET_STATE,  // wp: CrPickState*
};

// Cell messages, after the doll's own.
enum : uint32_t {
    CR_PICK_CELL_MSG_SELECT = 99,  // wp: 1 selected
    CR_PICK_CELL_MSG_FADE = 100,   // wp: const float[3] {from, to, seconds}
    // Tests: the appearance word the cell last gave its doll.
    CR_PICK_CELL_MSG_GET_APPEARANCE = 101,
    CR_PICK_CELL_MSG_REFRESH = 102,  // the cell shows the context's word with its choice
};

struct CrPickState {
    uint32_t property, count, filled, active, cellsStale, countStale, selected;
};

// The appearance frame's children, in its table's order.
uint32_t CrPickGroupProperty(uint32_t child);
uint32_t CrPickGroupDollPart(uint32_t child);

// The index an arrow key moves to from current among count choices (count > 0, current
// below it): down wraps into the top row's column, up into the bottom row's.
int32_t CrPickKeyIndex(uint32_t action, int32_t current, int32_t count);
// Where cell index sits in a group frameHeight high, before its hover offset.
Vec2 CrPickCellPosition(uint32_t index, float frameHeight);
// The group's size for count cells.
Vec2 CrPickGroupSize(uint32_t count);
// The word a cell shows: word with the property's value for index and the body scale's field
// all ones, so every cell shows the same build.
uint32_t CrPickCellAppearance(uint32_t word, uint32_t property, uint32_t index);

uint32_t CrAppearanceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CrAppearancePickProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CrAppearanceCellProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
