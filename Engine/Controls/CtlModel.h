#pragma once
// The two model view controls. The drag model (CtlDragModelProc) shows one graphics model in
// content layer 4 of its frame and is transparent to the mouse: it is the frame that carries
// a dragged object's model. The 3-D model control (Ctl3dModelProc) owns an animated model
// instance, a camera and a directional light of its own, and draws the instance itself on
// every FRAME_MSG_RENDER_3D (so its frame needs FRAME_STYLE_CLIP) with its own projection,
// lit by its light alone. It draws nothing until it has both a model and a light, nor while
// its model yields no graphics model.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

// ---- Drag model

// The create param: a model handle, or null; the control keeps a duplicate.
enum : uint32_t {
    CTL_DRAGMODEL_MSG_SET_MODEL = 85,  // wp: const HGrModel*, or null for none
};

uint32_t CtlDragModelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- 3-D model

struct Ctl3dModelLight {
    uint8_t color[3];
    float intensity;
    Vec3 direction;
    uint8_t color2[3];
    float intensity2;
};

struct Ctl3dModelSequence {
    uint32_t flags;
    uint32_t sequenceId;
};

// The model instance's creation flags.
constexpr uint32_t CTL_3DMODEL_CREATE_FLAGS = 50;

enum : uint32_t {
    CTL_3DMODEL_MSG_SET_EYE = 85,        // wp: const Vec3*
    CTL_3DMODEL_MSG_SET_LIGHT = 86,      // wp: const Ctl3dModelLight*; both intensities 0: no light
    CTL_3DMODEL_MSG_SET_MODEL = 88,      // wp: const uint32_t*, the model file id
    CTL_3DMODEL_MSG_PLAY_SEQUENCE = 89,  // wp: const Ctl3dModelSequence*; needs a model
    CTL_3DMODEL_MSG_SET_TARGET = 90,     // wp: const Vec3*
    CTL_3DMODEL_MSG_GET_MODEL = 91,      // wp: HModel*, the control's instance or null
};

uint32_t Ctl3dModelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
void Ctl3dModelSetEye(uint32_t frameId, const Vec3& point);
void Ctl3dModelSetLight(uint32_t frameId, const Vec3& direction, const uint8_t color[3], float intensity,
                        const uint8_t color2[3], float intensity2);
void Ctl3dModelSetModel(uint32_t frameId, uint32_t fileId);
void Ctl3dModelPlaySequence(uint32_t frameId, uint32_t sequenceId, uint32_t flags);
// The instance the control shows (it keeps its handle), or null.
HModel ICtl3dModelGetModel(uint32_t frameId);
