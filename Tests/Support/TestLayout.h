#pragma once
// A fixture for the layout tests: the recording frame fixture on an 800 x 600 screen of one
// unit per pixel, whose test class 0 answers FRAME_MSG_MEASURE and FRAME_MSG_GET_BORDERS
// from per-frame tables; the root is laid out before each test and the forms are
// forgotten after it. Also a reader of the log lines written while it lives.

#include "Base/Rtl/Log.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrLayoutRegion.h"
#include "Engine/Frame/FrRect.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

inline bool operator==(const FrameBox& a, const FrameBox& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

inline void PrintTo(const FrameBox& b, std::ostream* os) {
    *os << "{" << b.x0 << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << "}";
}

inline bool operator==(const Vec2& a, const Vec2& b) {
    return a.x == b.x && a.y == b.y;
}

inline void PrintTo(const Vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}

inline std::map<uint32_t, Vec2> s_testMeasure;        // answers to FRAME_MSG_MEASURE
inline std::map<uint32_t, FrameBorders> s_testBorders;  // answers to FRAME_MSG_GET_BORDERS
inline std::vector<Vec2> s_testMeasureAsked;          // the inner sizes measuring offered

class LayoutFixture : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        IFrameSetScreenSize(800, 600);
        IFrameSetUnitsPerPixel(1);
        AnswerSizes();
        FrameLayoutPass();
        s_testFrameCalls.clear();
    }

    void TearDown() override {
        FrameFixture::TearDown();
        IFrameFormShutdown();
        s_testMeasure.clear();
        s_testBorders.clear();
        s_testMeasureAsked.clear();
    }

    // Class 0 answers sizes; tests that set their own class-0 handler call it first.
    static void AnswerSizes() {
        s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                           uint32_t*) { return AnswerSize(hdr, wparam, lparam); };
    }

    static bool AnswerSize(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
        if (hdr.msgId == FRAME_MSG_MEASURE) {
            const FrameMeasureMsg* msg = (const FrameMeasureMsg*)wparam;
            s_testMeasureAsked.push_back({msg->width, msg->height});
            auto it = s_testMeasure.find(hdr.frameId);
            if (it != s_testMeasure.end())
                *msg->size = it->second;
            return true;
        }
        if (hdr.msgId == FRAME_MSG_GET_BORDERS) {
            auto it = s_testBorders.find(hdr.frameId);
            if (it != s_testBorders.end())
                *(FrameBorders*)lparam = it->second;
            return true;
        }
        return false;
    }

    static uint32_t Make(uint32_t parentId, uint32_t style = 0, uint32_t childCode = 0,
                         const char16_t* name = nullptr) {
        return FrameCreate(parentId, style, childCode, TestFrameProc<0>, 0, name);
    }

    // A frame at a rect of its parent's client area, anchored LEFT | BOTTOM unless told.
    static uint32_t MakeAt(uint32_t parentId, float x, float y, float w, float h,
                           uint32_t placeFlags = FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM, uint32_t style = 0) {
        uint32_t id = Make(parentId, style);
        FrameSetRectEx(id, {x, y}, {w, h}, placeFlags);
        return id;
    }

    // MakeAt, laid out at once: placements relative to other edges than the low ones need
    // the parent's client size.
    static uint32_t MakeLaidOut(uint32_t parentId, float x, float y, float w, float h, uint32_t style = 0) {
        uint32_t id = MakeAt(parentId, x, y, w, h, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM, style);
        FrameLayoutPass();
        return id;
    }

    // The layout and rect-changed messages logged since the last Log.
    static TestFrameLog LayoutLog() { return Log({FRAME_MSG_LAYOUT, FRAME_MSG_RECT_CHANGED}); }

    static FrameBox RectOf(uint32_t id) { return FrameGetFrameRect(id); }

    // The frame rect relative to the parent's client low corner.
    static FrameBox LocalRect(uint32_t id) {
        FrameBox r = FrameGetFrameRect(id);
        FrameBox p = FrameGetClientRect(FrameGetParent(id));
        return {r.x0 - p.x0, r.y0 - p.y0, r.x1 - p.x0, r.y1 - p.y0};
    }
};
