#pragma once
// The name step's camera help: how to turn and zoom the preview, a text beside a picture.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CR_CAMERA_HELP_CHILD_TEXT = 0,
    CR_CAMERA_HELP_CHILD_IMAGE = 1,
};
constexpr uint32_t CR_CAMERA_HELP_TEXT = 438;

uint32_t CrCameraHelpProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
