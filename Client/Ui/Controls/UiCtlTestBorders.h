#pragma once
// The borders a look gives a frame, asked of its procedure straight, and their check.

#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMsg.h"

#include <gtest/gtest.h>

inline FrameBorders LookBorders(uint32_t frame) {
    FrameBorders borders = {};
    IFrameSendMessage(IFrameGet(frame), FRAME_MSG_GET_BORDERS, 0, (uintptr_t)&borders);
    return borders;
}

inline void ExpectBorders(const FrameBorders& b, float left, float bottom, float right, float top) {
    EXPECT_FLOAT_EQ(b.left, left);
    EXPECT_FLOAT_EQ(b.bottom, bottom);
    EXPECT_FLOAT_EQ(b.right, right);
    EXPECT_FLOAT_EQ(b.top, top);
}
