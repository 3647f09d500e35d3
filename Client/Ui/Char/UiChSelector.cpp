#include "Client/Ui/Char/UiChSelector.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Math.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiCardSelect.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelLod.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {
const uint32_t BACKGROUND_BY_REGION[] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420, 164408, 164416, 164412, 256676, 256674,
    256670, 256672, 256678, 283980, 283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};
}  // namespace

uint32_t UiChSelectorBackgroundFile(const UiChEntry& entry) {
    UiChSummary summary;
    if (!UiChEntryReadSummary(entry, &summary))
        return UI_CH_CARD_BACKGROUND_UNKNOWN;
    const ConstMissionClientData* data = ConstMissionFindClientData(summary.mapId);
    return data ? UiChSelectorRegionBackground(data->region) : UI_CH_CARD_BACKGROUND_UNKNOWN;
}

uint32_t UiChSelectorRegionBackground(uint32_t region) {
    if (region >= sizeof(BACKGROUND_BY_REGION) / sizeof(BACKGROUND_BY_REGION[0]))
        return UI_CH_CARD_BACKGROUND_UNKNOWN;
    return BACKGROUND_BY_REGION[region];
}

void UiChPortraitEye(const Vec3& head, Vec3* eye) {
    *eye = {head.x, head.y + 77.077f, head.z + 27.728f};
}

void UiChShelfGeometry(float w, float vertices[UI_CH_SHELF_VERTICES * 5], uint16_t indices[UI_CH_SHELF_INDICES]) {
    constexpr float CAP = 502, CAP_U = 0.98046875f, HEIGHT = 256;
    float c = CAP, f = CAP_U;
    if (w - CAP < CAP) {
        // Too narrow for a middle: the caps meet halfway, cut short.
        c = w / 2;
        f = c / CAP;
    }
    const float xs[4] = {0, c, w - c, w};
    const float us[4] = {0.0009765625f, f, f, 0};
    for (unsigned i = 0; i < 4; ++i) {
        // Content units run up from the frame's foot.
        const float inner[5] = {xs[i], HEIGHT, 0, us[i], 0.998046875f};
        const float edge[5] = {xs[i], 0, 0, us[i], 0.001953125f};
        memcpy(vertices + 5 * i, inner, sizeof(inner));
        memcpy(vertices + 5 * (4 + i), edge, sizeof(edge));
    }
    for (uint16_t quad = 0; quad < 3; ++quad) {
        const uint16_t t0 = quad, t1 = quad + 1, f0 = quad + 4, f1 = quad + 5;
        const uint16_t corners[6] = {t0, f0, t1, t1, f0, f1};
        memcpy(indices + 6 * quad, corners, sizeof(corners));
    }
}

namespace {

constexpr uint32_t CARDS_STYLE = 0x80;
const UiCardSelectParams CARD_PARAMS = {0.4f, 0.4f, 0, 1, 1, 8};
constexpr uint32_t MSG_STATS = 91;  // lp: UiChSelectorStats* out
constexpr uint32_t PICTURE_OP = 0, PICTURE_FLAGS = 0x180;
constexpr uint32_t BACKGROUND_MATERIAL_FLAGS = 0x1C0, BACKGROUND_SORT = 1;
// The shelf's layer is clamped in u and v and modulated by the constant's alpha (402).
constexpr uint32_t SHELF_TEXTURE_FLAGS = 0x30, SHELF_OP = 7, SHELF_LAYER_FLAGS = 0x192, SHELF_MATERIAL_FLAGS = 0x20003E0;
constexpr uint32_t SHELF_LAYER = 1;
constexpr uint32_t RENDER_TARGET_CAPS = 0x100000;

struct Card {
    UiChEntry entry;
    UiChModel* model = nullptr;
    uint32_t background = 0;  // the background picture's data file
    HGrModel backgroundModel = nullptr;
    std::vector<HGrModel> render;  // drawn for the portrait, the background last
    TArray<Vec3> head;
    ~Card() {
        if (model)
            model->Release();
        HandleCloseOptional(backgroundModel);
    }
};

HGrMaterial PictureMaterial(HGrTexture texture, uint32_t materialFlags, uint32_t sort) {
    return GrMaterialCreate(1, &texture, &PICTURE_OP, &PICTURE_FLAGS, nullptr, nullptr, materialFlags, sort);
}

HGrMaterial EmptyCardMaterial() {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, UI_CH_CARD_EMPTY_FILE);
    HGrTexture texture = GrTextureCreateFromFile(path, 0x20);
    HGrMaterial material = PictureMaterial(texture, 0x180, 0);
    HandleCloseOptional(texture);
    return material;
}

// A quad over the whole portrait in a frustum of its own, so it stays behind the character
// whatever the portrait camera: the material neither tests nor writes depth and sorts first.
HGrModel BackgroundModel(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, 0);
    HGrMaterial material = PictureMaterial(texture, BACKGROUND_MATERIAL_FLAGS, BACKGROUND_SORT);
    HandleCloseOptional(texture);
    // Two coordinate sets, both over the whole picture: the layer reads the second.
    static const float vertices[4][7] = {
        {-1, -1, 0, 0, 1, 0, 1}, {1, -1, 0, 1, 1, 1, 1}, {-1, 1, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 1, 0}};
    static const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), vertices, 6, indices, 0);
    HGrModel model = nullptr;
    if (geoset && material)
        model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleCloseOptional(geoset);
    HandleCloseOptional(material);
    if (!model)
        return nullptr;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 1);
    GrModelSetTransform(model, 0);
    GrModelSetFrustum(model);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    return model;
}

class CUiChSelector : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CUiChSelector* self = static_cast<CUiChSelector*>(UiCtlInstanceGet(hdr));
        switch (hdr.msgId) {
        case UI_CH_SELECTOR_MSG_ADD:
            self->Add((const UiChSelectorAdd*)wparam);
            break;
        case UI_CH_SELECTOR_MSG_CLEAR:
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_REMOVE_ALL, 0, 0);
            self->m_cards.clear();
            break;
        case UI_CH_SELECTOR_MSG_SELECT: {
            int32_t index = -1;
            if (const char16_t* name = (const char16_t*)wparam) {
                index = self->Find(name);
                if (index < 0)
                    break;  // an unknown name changes nothing
            }
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_SELECT, (uintptr_t)index, 0);
            break;
        }
        case UI_CH_SELECTOR_MSG_GET_SELECTED: {
            int32_t selected = -1;
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_GET_SELECTED, (uintptr_t)&selected, 0);
            if (lparam)
                *(int32_t*)lparam = selected;
            *result = (uint32_t)selected;
            return true;
        }
        case UI_CH_SELECTOR_MSG_DELETED: {
            int32_t index = self->Find((const char16_t*)wparam);
            if (index < 0)
                break;
            self->m_cards[(size_t)index].reset();
            UiCardSelectPictureMsg picture = {(uint32_t)index, (uintptr_t)self->m_empty};
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_SET_PICTURE, (uintptr_t)&picture, 0);
            break;
        }
        case MSG_STATS: {
            UiChSelectorStats* stats = (UiChSelectorStats*)lparam;
            stats->portraitsUsable = self->m_usable;
            stats->portraitsDrawn = self->m_drawn;
            stats->lastTarget = self->m_lastTarget;
            break;
        }
        case UI_CH_SELECTOR_MSG_RENAMED: {
            const UiChSelectRename* rename = (const UiChSelectRename*)wparam;
            ASSERT(rename);
            int32_t index = self->Find(rename->oldName);
            if (index >= 0)
                UiChNameCopy(self->m_cards[(size_t)index]->entry.name, rename->newName);
            break;
        }
        default:
            return false;
        }
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t) override {
        MakeTargets();
        m_empty = EmptyCardMaterial();
        FrameCreate(ThisFrame(), CARDS_STYLE, UI_CH_SELECTOR_CHILD_CARDS, UiCardSelectProc, (uintptr_t)&CARD_PARAMS,
                    nullptr);
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_PREPARE);
    }
    void OnFrameDestroy() override {
        m_cards.clear();
        HandleCloseOptional(m_empty);
        m_empty = nullptr;
        ReleaseTargets();
    }
    void OnFrameInitData(uintptr_t wparam) override {
        const FrameBuildContentMsg* msg = (const FrameBuildContentMsg*)wparam;
        if (!msg || !(msg->layers & (1u << SHELF_LAYER)) || msg->width <= 0 || msg->height <= 0)
            return;
        float vertices[UI_CH_SHELF_VERTICES * 5];
        uint16_t indices[UI_CH_SHELF_INDICES];
        UiChShelfGeometry(msg->width, vertices, indices);
        HGrGeoset geoset = GrGeosetCreate(UI_CH_SHELF_VERTICES, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices,
                                          UI_CH_SHELF_INDICES, indices, 0);
        if (!geoset)
            return;
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, UI_CH_SHELF_FILE);
        HGrTexture texture = GrTextureCreateFromFile(path, SHELF_TEXTURE_FLAGS);
        HGrMaterial material =
            GrMaterialCreate(1, &texture, &SHELF_OP, &SHELF_LAYER_FLAGS, nullptr, nullptr, SHELF_MATERIAL_FLAGS, 0);
        HandleCloseOptional(texture);
        HGrModel model = material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
        HandleClose(geoset);
        HandleCloseOptional(material);
        if (!model)
            return;
        // Placed by the frame's projection alone.
        IGrModelResetTransform(IGrModelGet(model), 0);
        FrameSetContentModels(ThisFrame(), 1, &model, SHELF_LAYER);
        HandleClose(model);
    }
    void OnFramePrepare(uintptr_t) override { DrawPortraits(); }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode != UI_CH_SELECTOR_CHILD_CARDS || n.code != UI_CARD_SELECT_NOTIFY_SELECT || !n.data)
            return;
        const UiCardSelectNotifyData& data = *(const UiCardSelectNotifyData*)n.data;
        ASSERT_MSG(data.index < m_cards.size(), "index < m_cards.Count()");
        const Card* card = m_cards[data.index].get();
        UiChSelectorNotify notify = {card ? card->entry.name : nullptr, data.flag, data.index};
        FrameNotify(ThisFrame(), UI_CH_SELECTOR_NOTIFY_SELECT, (uintptr_t)&notify, 0);
    }

private:
    // The eight targets, each tried on the device before it is kept: one that cannot be drawn
    // into leaves the cards on the empty picture.
    void MakeTargets() {
        if (!GrDeviceExists() || !(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & RENDER_TARGET_CAPS))
            return;
        bool ok = GrDeviceFlush(nullptr);
        for (unsigned i = 0; ok && i < UI_CH_PORTRAIT_TARGETS; ++i) {
            m_targets[i] = GrTextureCreateRenderTarget({UI_CH_PORTRAIT_SIZE, UI_CH_PORTRAIT_SIZE}, false);
            GrDeviceSetRenderTarget(nullptr, m_targets[i], true, nullptr);
            ok = GrDeviceFlush(nullptr);
            if (ok)
                m_materials[i] = PictureMaterial(m_targets[i], 0x180, 0);
            ok = ok && m_materials[i];
        }
        GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
        ok = GrDeviceFlush(nullptr) && ok;
        if (ok)
            m_usable = true;
        else
            ReleaseTargets();
    }
    void ReleaseTargets() {
        for (unsigned i = 0; i < UI_CH_PORTRAIT_TARGETS; ++i) {
            HandleCloseOptional(m_materials[i]);
            HandleCloseOptional(m_targets[i]);
            m_materials[i] = nullptr;
            m_targets[i] = nullptr;
        }
        m_usable = false;
    }

    void DrawPortraits() {
        if (!m_usable || !FrameIsVisible(ThisFrame()))
            return;
        uint32_t cards = Cards();
        UiChPortraitBeginFrame(&m_turn);
        for (size_t i = 0; i < m_cards.size(); ++i) {
            Card* card = m_cards[i].get();
            if (!card || !card->model)
                continue;
            uint32_t drawn = 0;
            FrameSendMessage(cards, UI_CARD_SELECT_MSG_IN_VIEW, (uintptr_t)i, (uintptr_t)&drawn);
            if (!drawn)
                continue;
            unsigned target = UiChPortraitNextTarget(&m_turn);
            if (target == UI_CH_PORTRAIT_NONE)
                break;  // every target already shows a portrait of this frame
            DrawPortrait(card, target);
            UiCardSelectPictureMsg picture = {(uint32_t)i, (uintptr_t)m_materials[target]};
            FrameSendMessage(cards, UI_CARD_SELECT_MSG_SET_PICTURE, (uintptr_t)&picture, 0);
        }
    }

    void DrawPortrait(Card* card, unsigned target) {
        card->head.SetCount(0);
        card->model->FindPoints(UI_CH_PORTRAIT_HEAD_KEY, &card->head, nullptr);
        const Vec3 head = card->head.Count() ? card->head[0] : UI_CH_PORTRAIT_HEAD_DEFAULT;
        Vec3 eye;
        UiChPortraitEye(head, &eye);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        const float half = tanf(UI_CH_PORTRAIT_FOV / 2) * UI_CH_PORTRAIT_DISTANCE;
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-half, -half, half, half}, UI_CH_PORTRAIT_DISTANCE);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, head, {0, 0, -1});
        ModelViewPush();
        ModelViewSet(eye, MathNormalize3(Vec3{head.x - eye.x, head.y - eye.y, head.z - eye.z}));

        card->render.clear();
        card->model->Update(0, &card->render);
        if (!card->render.empty())
            GrModelSetFrustums((uint32_t)card->render.size(), card->render.data());
        if (card->backgroundModel)
            card->render.push_back(card->backgroundModel);

        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, m_targets[target], true, nullptr);
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
        if (!card->render.empty())
            GrDeviceRenderModels(nullptr, (uint32_t)card->render.size(), card->render.data(), 0);
        // The target changes only between sub-frames.
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
        GrDeviceFlush(nullptr);

        ModelViewPop();
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        ++m_drawn;
        m_lastTarget = target;
    }

    uint32_t Cards() const { return FrameGetChild(ThisFrame(), UI_CH_SELECTOR_CHILD_CARDS); }
    int32_t Find(const char16_t* name) const {
        if (!name)
            return -1;
        for (size_t i = 0; i < m_cards.size(); ++i)
            if (m_cards[i] && UiChNameCompare(m_cards[i]->entry.name, name) == 0)
                return (int32_t)i;
        return -1;
    }
    void Add(const UiChSelectorAdd* add) {
        std::unique_ptr<Card> card;
        if (add && add->entry) {
            card = std::make_unique<Card>();
            card->entry = *add->entry;
            if (add->model) {
                add->model->AddRef();
                card->model = add->model;
            }
            card->background = UiChSelectorBackgroundFile(card->entry);
            if (m_usable)
                card->backgroundModel = BackgroundModel(card->background);
        }
        m_cards.push_back(std::move(card));
        UiCardSelectAddMsg msg = {1, (uintptr_t)m_empty, 0, 0, 1, 1};
        FrameSendMessage(Cards(), UI_CARD_SELECT_MSG_ADD, (uintptr_t)&msg, 0);
    }

    std::vector<std::unique_ptr<Card>> m_cards;  // by slot; null for an empty one
    HGrMaterial m_empty = nullptr;
    HGrTexture m_targets[UI_CH_PORTRAIT_TARGETS] = {};
    HGrMaterial m_materials[UI_CH_PORTRAIT_TARGETS] = {};
    bool m_usable = false;
    UiChPortraitTurn m_turn;
    uint32_t m_drawn = 0;
    unsigned m_lastTarget = UI_CH_PORTRAIT_NONE;
};

}  // namespace

uint32_t UiChSelectorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChSelector>(hdr, wparam, lparam);
}

bool UiChSelectorGetStats(uint32_t frameId, UiChSelectorStats* stats) {
    *stats = {false, 0, UI_CH_PORTRAIT_NONE};
    if (!FrameIsValid(frameId))
        return false;
    FrameSendMessage(frameId, MSG_STATS, 0, (uintptr_t)stats);
    return true;
}

void UiChPortraitBeginFrame(UiChPortraitTurn* turn) {
    turn->drawn = 0;
}

unsigned UiChPortraitNextTarget(UiChPortraitTurn* turn) {
    if (turn->drawn >= UI_CH_PORTRAIT_TARGETS)
        return UI_CH_PORTRAIT_NONE;
    ++turn->drawn;
    turn->cursor = (turn->cursor + 1) % UI_CH_PORTRAIT_TARGETS;
    return turn->cursor;
}
