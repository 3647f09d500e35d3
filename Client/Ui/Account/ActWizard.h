#pragma once
// What the account creation and account edit screens share: their child rows, shown, created,
// focused and enabled by the screen's page state; the band of art behind their pages; and
// the few small children every page makes.

#include "Client/Ui/UiInterfaceState.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    ACT_WIZARD_FOCUS = 0x1,          // takes the focus when shown, unless it holds it already
    ACT_WIZARD_NEEDS_BACK = 0x2,     // shown only while the page has a way back
    ACT_WIZARD_ENABLE_BY_NEXT = 0x4, // enabled exactly while the page has a next link
    ACT_WIZARD_CHROME = 0x8,         // the dialog chrome is pushed on it when made
};

struct ActWizardRow {
    uint32_t code;
    const char16_t* name;
    FrameProc proc;
    uint32_t states;  // bit n: shown in state n
    int32_t layer;
    uint32_t flags;
    uint32_t style;
    uint32_t caption;  // the button's or text's text id; 0 none
};

// One refresh: every row shown in the current state is made when missing, layered, focused
// and enabled as its flags say; every other row is hidden.
void ActWizardRefresh(uint32_t frameId, const UiInterfaceState* state, const ActWizardRow* rows, unsigned count);
// Enables or disables every child that exists among codes 0 to count - 1.
void ActWizardEnableChildren(uint32_t frameId, uint32_t count, bool enable);
// Fades the screen out (it goes when the fade ends) and tells its parent 7.
void ActWizardClose(uint32_t frameId);
constexpr float ACT_WIZARD_FADE_SECONDS = 0.25f;
constexpr uint32_t ACT_WIZARD_NOTIFY_CLOSED = 7;

// The first result word of a posted record; a record too short to hold one reads as a bad
// reply.
uint32_t ActResultWord(const void* data, uint32_t bytes);

// A log-in of what was typed, under the wait dialog (child waitChild) that can cancel it; the
// frame takes the posted answer. The command line's character goes with it.
void ActLoginStart(uint32_t frameId, uint32_t waitChild, const char16_t* account, const char16_t* password);
// The answer's end of it: the wait dialog goes, the frame stops taking posts, and the record is
// copied as far as it goes (the rest zero).
void ActLoginTakeRecord(uint32_t frameId, uint32_t waitChild, const void* data, uint32_t bytes, uint8_t* record,
                        uint32_t recordBytes);

// The account pages' backdrop, pushed with FrameSubclass and its parameter as class flags:
// a band of art from 8 inside the left edge to the right edge, the 380 units below the top.
// Bit 0 picks the art, bits 2 and 3 a tint.
uint32_t ActBackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
enum : uint32_t {
    ACT_BACKDROP_ART = 0x1F4A0,    // the panel art of the interface's art set
    ACT_BACKDROP_ART_ALT = 0x1F4A3,
};
constexpr float ACT_BACKDROP_INSET = 8;
constexpr float ACT_BACKDROP_HEIGHT = 380;

// Small children: a text with a coded text and a text style; a button with a caption.
uint32_t ActText(uint32_t parentId, uint32_t style, uint32_t code, uint32_t textId, const char16_t* name,
                 int32_t textStyle = -1);
uint32_t ActButton(uint32_t parentId, uint32_t style, uint32_t code, uint32_t textId, const char16_t* name);
// The framed border the pages draw around their contents: mouse input off, behind the rest.
uint32_t ActBorder(uint32_t parentId, uint32_t code, const char16_t* name);
// Lays the children out top-down over the width, half a font line apart; an item at its own
// size is centred.
struct ActStackItem {
    uint32_t code;
    bool ownSize;
};
void ActStackLayout(uint32_t frameId, float width, float height, const ActStackItem* items, unsigned count);
