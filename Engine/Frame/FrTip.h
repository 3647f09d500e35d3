#pragma once
// The tooltip part of every frame: its tip record, none at first.

struct Frame;
struct FrameTipRecord;

struct FrameTip {
    FrameTipRecord* m_record = nullptr;
};

void IFrameTipInit(Frame* frame);
// A shown tooltip of the frame goes with it.
void IFrameTipRelease(Frame* frame);

// The shown tooltip, if any, goes away (gamepad mode switching on, among others).
void IFrameTipHide();
