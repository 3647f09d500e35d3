#pragma once
// Forms: by name, where the controls of one window go and how they follow the window when
// it is resized. Forms come from form files (UTF-16 profile files, one section per form:
// DefSize=w,h, ScaleMode=contain, and one key per control: x,y,w,h,anchors,minW,minH) or
// from code. Applying a form to a frame binds each child whose name (or child code)
// matches an entry; while its placement has FRAME_PLACE_FORM, the layout pass then takes
// the child's position and default size from the entry.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

enum : uint32_t {
    FRAME_FORM_ANCHOR_BOTTOM = 0x01,   // B: keeps its distance from the window's bottom edge
    FRAME_FORM_ANCHOR_LEFT = 0x02,     // L
    FRAME_FORM_ANCHOR_RIGHT = 0x04,    // R
    FRAME_FORM_ANCHOR_TOP = 0x08,      // T
    FRAME_FORM_ANCHOR_SCREEN = 0x10,   // S: placed against the whole screen
    FRAME_FORM_ANCHOR_HCENTER = 0x20,  // H: centred horizontally, plus x
    FRAME_FORM_ANCHOR_VCENTER = 0x40,  // V: centred vertically, plus y
    FRAME_FORM_CODE_CONTROL = 0x80000000,  // an entry from code: its key is a child code
};

enum : uint32_t {
    FRAME_FORM_SCALE_NONE = 0,
    FRAME_FORM_SCALE_CONTAIN = 1,  // scales uniformly to fit its window
};

// An entry of FrameRegisterForm.
struct FrameFormControl {
    int32_t childCode;
    int32_t x, y, w, h;
    int32_t anchors;
    int32_t a, b;  // minimum width and height
};

// A path or a data-archive path. A file that cannot be read is logged and adds nothing.
void FrameLoadForms(const char16_t* filename);
// frameId 0: the root. Adds the form when no form has the name, then applies it.
void FrameRegisterForm(uint32_t frameId, const char16_t* formName, int32_t defSizeX, int32_t defSizeY,
                       unsigned formControlCount, const FrameFormControl* formControls);
// frameId 0: the root. A name that names no form changes nothing.
void FrameSetForm(uint32_t frameId, const char16_t* formName);

// The framework's own side.

struct Frame;

struct FrameForm {
    int32_t m_ctlSpec = -1;            // -1: no control entry
    uint32_t m_formHash = 0xFFFFFFFF;  // all ones: no form applied
};

void IFrameFormInit(Frame* frame);
// A bound frame's size in its form for a reference size (the parent's client size in whole
// units); 0 components are measured. (0, 0) when unbound.
Vec2 IFrameFormGetSize(const Frame* frame, const Vec2& reference);
// A bound frame's top-left corner, right and down from the parent's top-left corner, for
// the reference size, the frame's size and the parent's client origin in form coordinates
// (x, screen height - top), all in whole units.
Vec2 IFrameFormGetPosition(const Frame* frame, const Vec2& reference, const Vec2& size, const Vec2& origin);
// (a, b) of the bound entry; (0, 0) when unbound.
Vec2 IFrameFormGetMinSizeHint(const Frame* frame);
// The design size of the form applied to the frame as a window; (0, 0) when none.
Vec2 IFrameFormGetDefaultSize(const Frame* frame);
// For tests: the control keys compared with one another while form files were loaded.
uint64_t IFrameFormKeyComparisons();
// Forgets every form, for the frame system's end and for tests; no frame may be bound then.
void IFrameFormShutdown();
