#pragma once
// The re-authentication panel: stands in for the friends list while the friends service
// needs the player to log in again. Its one button opens the account's re-authentication
// frame and stays off while that is open, so it cannot be pressed twice.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_REAUTH_CHILD_BUTTON = 0,
    UI_REAUTH_CHILD_TEXT = 1,
    UI_REAUTH_CHILD_DIALOG = 2,
};
constexpr uint32_t UI_REAUTH_STYLE = 128;

uint32_t UiReauthProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiReauthCreate(uint32_t parentId, uint32_t childCode);
