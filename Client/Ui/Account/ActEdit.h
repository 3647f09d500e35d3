#pragma once
// The account edit screen (child 2 of "Game"): what kind of account is logged in and the
// account actions offered for it, each carried out on the account web site; or, made with
// style ACT_EDIT_STYLE_RESET, the password reset page, which asks the authentication server
// for a reset e-mail to the address typed there.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t ACT_EDIT_STYLE_RESET = 8192;
constexpr uint32_t ACT_EDIT_STATES = 25;

enum : uint32_t {
    EDIT_STATE_RESET = 13,
    EDIT_STATE_RESET_WEB = 14,
    EDIT_STATE_TYPE_DEFAULT = 15,
    EDIT_STATE_TYPE_COIN_1 = 18,
    EDIT_STATE_TYPE_COIN_2 = 19,
    EDIT_STATE_TYPE_COIN_3 = 20,
    EDIT_STATE_TYPE_PLATFORM = 21,
    EDIT_STATE_TYPE_PORTAL = 22,
};

// The screen's children.
enum : uint32_t {
    ACT_EDIT_CHILD_BOTTOM_BAR = 2,
    ACT_EDIT_CHILD_NEXT = 9,
    ACT_EDIT_CHILD_RESET = 11,
    ACT_EDIT_CHILD_TITLE = 12,
    ACT_EDIT_CHILD_PASSWORD_RESET = 15,
    ACT_EDIT_CHILD_TYPE_EXPLAIN = 16,
    ACT_EDIT_CHILD_ACCOUNT_NAME_BTN = 17,
    ACT_EDIT_CHILD_PASSWORD_BTN = 19,
    ACT_EDIT_CHILD_ADDRESS_BTN = 20,
    ACT_EDIT_CHILD_KESTRUN_EXPLAIN = 22,
    ACT_EDIT_CHILDREN = 23,
    ACT_EDIT_CHILD_ERROR = 27,
    ACT_EDIT_CHILD_DONE = 28,
    ACT_EDIT_CHILD_WAIT = 33,
};

// The actions' next links: 2 to 11 are carried out on the account web site.
enum : uint32_t {
    ACT_EDIT_LINK_WEB_FIRST = 2,
    ACT_EDIT_LINK_WEB_LAST = 11,
};
constexpr unsigned ACT_EDIT_URL_ACCOUNT = 17;
constexpr unsigned ACT_EDIT_URL_PORTAL = 34;
constexpr uint32_t ACT_EDIT_RESULT_USE_WEB = 84;

// The web-notice page (the password reset page): its children, the notifications it sends
// the screen (86 asks the state into *data; 85 leave), and its control message: wparam a
// buffer of 64 units filled with the typed address.
enum : uint32_t {
    ACT_EDIT_WEB_CHILD_TITLE = 1,
    ACT_EDIT_WEB_CHILD_CLOSE = 2,
    ACT_EDIT_WEB_CHILD_EMAIL = 3,
    ACT_EDIT_WEB_NOTIFY_LEAVE = 85,
    ACT_EDIT_WEB_NOTIFY_GET_STATE = 86,
    ACT_EDIT_WEB_MSG_GET_EMAIL = FRAME_MSG_EX,
};

// The first page: the reset page for the reset style, the platform type page after a
// platform log-in (log-in kind 2), else the page of the account type.
uint32_t ActEditInitialState(bool reset, unsigned loginKind, uint32_t accountType);
// The next link a type page's button sets in a state.
uint32_t ActEditActionLink(uint32_t button, uint32_t state);

// The screen; the UI root names it AccountEditFrameProc.
uint32_t AccountEditFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t ActEditWebPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
