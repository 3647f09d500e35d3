#pragma once
// The "Options" window (root child 0): a header and a tab page control whose tabs host the
// option pages. Every page writes its changes into the preferences the moment a control
// changes. The window remembers the page last shown for as long as the program runs, keeps
// its placement in a window preference and switches the interface customisation mode on
// exactly while the customisation page is shown.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The chrome's flags: with the mobile HUD, and without.
constexpr uint32_t DLG_OPTIONS_CHROME_MOBILE = 601;
constexpr uint32_t DLG_OPTIONS_CHROME = 89;
constexpr uint32_t DLG_OPTIONS_TEXT_TITLE = 1345;

// The window's variants, by style bits.
enum : uint32_t {
    DLG_OPTIONS_STYLE_FULL = 0x20,
    DLG_OPTIONS_STYLE_PREGAME = 0x1000,    // no key-binding or customisation page; preference 73
    DLG_OPTIONS_STYLE_CUSTOMIZE = 0x2000,  // opens on the customisation page with the mode on
};

enum : uint32_t {
    DLG_OPTIONS_CHILD_HEADER = 0,
    DLG_OPTIONS_CHILD_TABS = 1,
};

// Page codes, which are the tab indices.
enum : int32_t {
    DLG_OPTIONS_PAGE_GENERAL = 0,
    DLG_OPTIONS_PAGE_GRAPHICS = 1,
    DLG_OPTIONS_PAGE_SOUND = 2,
    DLG_OPTIONS_PAGE_KEYS = 3,
    DLG_OPTIONS_PAGE_CUSTOMIZE = 4,
    DLG_OPTIONS_PAGE_GAMEPAD = 5,
    DLG_OPTIONS_PAGES = 6,
};

// The window preferences holding the placement.
constexpr unsigned DLG_OPTIONS_PREF_WINDOW = 72;
constexpr unsigned DLG_OPTIONS_PREF_WINDOW_PREGAME = 73;
// The flags the window writes with its rectangle (position and size saved).
constexpr uint32_t DLG_OPTIONS_WINDOW_SAVED = 12;

uint32_t DlgOptionsFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The window under parent as child code, with the chrome pushed and the form applied.
uint32_t DlgOptionsCreate(uint32_t parentId, uint32_t style, uint32_t childCode);
// The option page's own frame (inside its scroll view when it has one); 0 when the page is absent.
uint32_t DlgOptionsGetPage(uint32_t windowId, int32_t pageCode);

// The page the next window opens on.
int32_t DlgOptionsGetRememberedPage();
// Tests: back to the general page.
void IDlgOptionsResetRememberedPage();
