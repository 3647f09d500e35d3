#pragma once
// The controls' screen tests (TestScreen): the harness's smallest screen at one unit a
// pixel, the committed pictures' paths (the test target defines MG_CTL_TEST_DATA) and
// frames of one colour to set the controls against.

#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Tests/Support/TestScreen.h"

#include <string>

constexpr uint32_t CTL_TEST_SCREEN_WIDTH = 1024;
constexpr uint32_t CTL_TEST_SCREEN_HEIGHT = 768;

inline TestScreenParams CtlTestScreenParams() {
    TestScreenParams params;
    params.width = CTL_TEST_SCREEN_WIDTH;
    params.height = CTL_TEST_SCREEN_HEIGHT;
    return params;
}

inline std::string CtlTestReference(const std::string& name) {
    return std::string(MG_CTL_TEST_DATA) + "/" + name + ".png";
}

inline void CtlTestSolidQuad(uint32_t frameId, const float rect[4], uint32_t color, uint32_t layer) {
    CtlSetContentColor(frameId, rect, color, layer, nullptr);
}

// A frame of one colour in layer 0.
template <uint32_t COLOR>
uint32_t CtlTestSolidProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, COLOR, 0);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
