#include "Engine/Controls/CtlModel.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlLayout.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelSeq.h"

namespace {

// ---- Drag model

constexpr uint32_t DRAG_MODEL_LAYER = 4;

struct CtlDragModelState {
    HGrModel m_model = nullptr;  // a duplicate of its own
};

void SetDragModel(uint32_t frameId, CtlDragModelState* state, HGrModel model) {
    HandleCloseOptional(state->m_model);
    state->m_model = model ? (HGrModel)HandleDuplicate(model) : nullptr;
    FrameInvalidate(frameId);
}

// ---- 3-D model

constexpr unsigned MODEL_LIST_GROWTH_STEP = 64;
constexpr float FIELD_OF_VIEW = 0.5235988f;  // 30 degrees
constexpr float FAR_DISTANCE = 1000;

class Ctl3dModel {
public:
    explicit Ctl3dModel(uint32_t frameId) : m_frameId(frameId) {}
    virtual ~Ctl3dModel() = default;
    // The layout hook of the control instances; this control lays nothing out.
    virtual void OnLayout() {}

    uint32_t m_frameId;
    Ui::CLayout m_layout;  // never given nodes
    Vec3 m_eye = {0, 0, 0};
    Vec3 m_target = {0, 0, 0};
    HGrLight m_light = nullptr;
    HGrLightZone m_zone = nullptr;
    HModel m_model = nullptr;
    TArray<HGrModel> m_models{MODEL_LIST_GROWTH_STEP};  // the instance's; no references of ours
};

Ctl3dModel* Fetch(const FrameMsgHdr& hdr) {
    CTL_CHECK(hdr.param == nullptr || *hdr.param != 0, "hdr.param == NULL || *hdr.param != NULL");
    CTL_CHECK(hdr.param && *hdr.param, "*hdr.param");
    return (Ctl3dModel*)*hdr.param;
}

void CloseLight(Ctl3dModel* ctl) {
    HandleCloseOptional(ctl->m_light);
    HandleCloseOptional(ctl->m_zone);
    ctl->m_light = nullptr;
    ctl->m_zone = nullptr;
}

void SetLight(Ctl3dModel* ctl, const Ctl3dModelLight& light) {
    CloseLight(ctl);
    if (light.intensity == 0 && light.intensity2 == 0)
        return;
    // Exclusive: the scene's global lights do not reach the model.
    ctl->m_zone = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
    ctl->m_light = GrLightCreateInZone(ctl->m_zone, GR_LIGHT_DIRECTIONAL, light.color, light.intensity);
    GrLightSetDirection(ctl->m_light, light.direction, 0);
    GrLightSetSecondaryColor(ctl->m_light, light.color2, light.intensity2);
    // On only while the control draws.
    GrLightDisable(ctl->m_light);
}

void SetModel(Ctl3dModel* ctl, uint32_t fileId) {
    HandleCloseOptional(ctl->m_model);
    ctl->m_models.Clear();
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    ctl->m_model = ModelCreate(path, {0, 0, 0}, CTL_3DMODEL_CREATE_FLAGS, nullptr);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    ModelAnimate(ctl->m_model, 0, &ctl->m_models, 0);
    // A file that could not be loaded yields the placeholder.
    if (ctl->m_models.Count())
        GrModelSetTransform(ctl->m_models[0], 0);
}

void Render(Ctl3dModel* ctl, const FrameRender3dMsg& msg) {
    // Nothing to draw until both a model and a light are set.
    if (!ctl->m_model || !ctl->m_light)
        return;
    ctl->m_models.Clear();
    ModelAnimate(ctl->m_model, msg.seconds, &ctl->m_models, 0);
    const uint32_t count = ctl->m_models.Count();
    if (!count)
        return;
    const HGrModel* models = ctl->m_models.Ptr();

    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, ctl->m_eye, ctl->m_target, {0, 0, -1});
    FrameSetProjection(ctl->m_frameId, FIELD_OF_VIEW, FAR_DISTANCE, 0);
    GrModelSetFrustums(count, models);
    GrModelSetLightZone(count, models, ctl->m_zone);

    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    GrLightEnable(ctl->m_light);
    // No haze on the model.
    GrDevicePushHaze(nullptr);
    GrDeviceSetHaze(nullptr, 0, 0, 0);
    GrDeviceSetHazeHeight(nullptr, 0, 0);
    GrDeviceRenderModels(nullptr, count, models, 0);
    GrLightDisable(ctl->m_light);
    GrDevicePopHaze(nullptr);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

}  // namespace

uint32_t CtlDragModelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    (void)lparam;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        CtlDragModelState* state = new CtlDragModelState;
        *hdr.param = (uintptr_t)state;
        FrameSetMouseFlags(frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        SetDragModel(frameId, state, (HGrModel) * (const uintptr_t*)wparam);
        return 0;
    }
    case CTL_DRAGMODEL_MSG_SET_MODEL: {
        CtlDragModelState* state = hdr.param ? (CtlDragModelState*)*hdr.param : nullptr;
        CTL_CHECK(state, "prop");
        SetDragModel(frameId, state, wparam ? *(const HGrModel*)wparam : nullptr);
        return 0;
    }
    case FRAME_MSG_BUILD_CONTENT: {
        const CtlDragModelState* state = (const CtlDragModelState*)*hdr.param;
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (state && state->m_model && (msg.layers & (1u << DRAG_MODEL_LAYER)))
            FrameSetContentModels(frameId, 1, &state->m_model, DRAG_MODEL_LAYER);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        CtlDragModelState* state = (CtlDragModelState*)*hdr.param;
        if (state) {
            HandleCloseOptional(state->m_model);
            delete state;
        }
        *hdr.param = 0;
        return 0;
    }
    default:
        // Not passed down: the frame ignores the mouse and everything else.
        return 0;
    }
}

uint32_t Ctl3dModelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
    case FRAME_MSG_CLASS_REGISTER:
    case FRAME_MSG_CLASS_UNREGISTER:
        return FrameDefProc(hdr, wparam, lparam);
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        Ctl3dModel* ctl = new Ctl3dModel(hdr.frameId);
        *hdr.param = (uintptr_t)ctl;
        CTL_CHECK((Ctl3dModel*)*hdr.param == ctl, "Ptr(hdr) == ptr");
        ctl->m_layout.SetFrame(hdr.frameId);
        ctl->OnLayout();
        return FrameDefProc(hdr, wparam, lparam);
    }
    default:
        break;
    }

    Ctl3dModel* ctl = Fetch(hdr);
    switch (hdr.msgId) {
    case FRAME_MSG_DESTROY:
        CloseLight(ctl);
        HandleCloseOptional(ctl->m_model);
        delete ctl;
        *hdr.param = 0;
        return 0;
    case FRAME_MSG_LAYOUT: {
        CTL_CHECK(wparam, "msg");
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        ctl->m_layout.Arrange({0, 0, msg.clientWidth, msg.clientHeight});
        break;
    }
    case FRAME_MSG_MEASURE: {
        CTL_CHECK(wparam, "msg");
        const uint32_t result = FrameDefProc(hdr, wparam, lparam);
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        Vec2 size;
        ctl->m_layout.Measure(&size, {msg.width, msg.height});
        if ((size.x != 0 || size.y != 0) && msg.size)
            *msg.size = size;
        return result;
    }
    case FRAME_MSG_RENDER_3D:
        CTL_CHECK(wparam, "msg");
        Render(ctl, *(const FrameRender3dMsg*)wparam);
        break;
    case CTL_3DMODEL_MSG_SET_EYE:
        CTL_CHECK(wparam, "point");
        ctl->m_eye = *(const Vec3*)wparam;
        break;
    case CTL_3DMODEL_MSG_SET_TARGET:
        CTL_CHECK(wparam, "point");
        ctl->m_target = *(const Vec3*)wparam;
        break;
    case CTL_3DMODEL_MSG_SET_LIGHT:
        CTL_CHECK(wparam, "light");
        SetLight(ctl, *(const Ctl3dModelLight*)wparam);
        break;
    case CTL_3DMODEL_MSG_SET_MODEL:
        CTL_CHECK(wparam, "fileId");
        SetModel(ctl, *(const uint32_t*)wparam);
        break;
    case CTL_3DMODEL_MSG_PLAY_SEQUENCE: {
        CTL_CHECK(wparam, "sequence");
        const Ctl3dModelSequence& sequence = *(const Ctl3dModelSequence*)wparam;
        CTL_CHECK(ctl->m_model, "m_model");
        ModelPlaySequence(ctl->m_model, sequence.sequenceId, sequence.flags);
        break;
    }
    case CTL_3DMODEL_MSG_GET_MODEL:
        CTL_CHECK(wparam, "model");
        *(HModel*)wparam = ctl->m_model;
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

HModel ICtl3dModelGetModel(uint32_t frameId) {
    HModel model = nullptr;
    FrameSendMessage(frameId, CTL_3DMODEL_MSG_GET_MODEL, (uintptr_t)&model, 0);
    return model;
}

void Ctl3dModelSetEye(uint32_t frameId, const Vec3& point) {
    FrameSendMessage(frameId, CTL_3DMODEL_MSG_SET_EYE, (uintptr_t)&point, 0);
}

void Ctl3dModelSetLight(uint32_t frameId, const Vec3& direction, const uint8_t color[3], float intensity,
                        const uint8_t color2[3], float intensity2) {
    Ctl3dModelLight light = {{color[0], color[1], color[2]}, intensity, direction,
                             {color2[0], color2[1], color2[2]}, intensity2};
    FrameSendMessage(frameId, CTL_3DMODEL_MSG_SET_LIGHT, (uintptr_t)&light, 0);
}

void Ctl3dModelSetModel(uint32_t frameId, uint32_t fileId) {
    FrameSendMessage(frameId, CTL_3DMODEL_MSG_SET_MODEL, (uintptr_t)&fileId, 0);
}

void Ctl3dModelPlaySequence(uint32_t frameId, uint32_t sequenceId, uint32_t flags) {
    const Ctl3dModelSequence sequence = {flags, sequenceId};
    FrameSendMessage(frameId, CTL_3DMODEL_MSG_PLAY_SEQUENCE, (uintptr_t)&sequence, 0);
}
