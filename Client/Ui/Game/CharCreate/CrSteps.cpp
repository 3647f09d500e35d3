#include "Client/Ui/Game/CharCreate/CrSteps.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstChapter.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/UiCardSelect.h"
#include "Client/Ui/UiCharModel.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <math.h>

#include <vector>

namespace {

constexpr uint32_t CARDS_STYLE = 128;
constexpr int32_t CARDS_TEXT_STYLE = 9;
const UiCardSelectParams CHAPTER_CARDS = {0.5f, 0.5f, 0.0f, 0.5f, 1.0f, 5};
constexpr uint32_t CHAPTERS = 3;

constexpr uint32_t DESCRIPTION_TEXTS[CHAR_PROFESSIONS - 1] = {425, 428, 429, 430, 431, 432, 426, 427, 31546, 31547};

CrContext* NeedContext(uintptr_t wparam) {
    CrContext* context = wparam ? *(CrContext* const*)wparam : nullptr;
    ASSERT_MSG(context, "msg.createParam");
    return context;
}

// A fresh card select as child 0 (the old one goes).
uint32_t MakeCards(uint32_t frame, const UiCardSelectParams& params) {
    if (uint32_t old = FrameGetChild(frame, CR_STEP_CHILD_CARDS))
        FrameDestroy(old);
    uint32_t cards =
        FrameCreate(frame, CARDS_STYLE, CR_STEP_CHILD_CARDS, UiCardSelectProc, (uintptr_t)&params, nullptr);
    FrameSetTextStyle(cards, CARDS_TEXT_STYLE);
    return cards;
}

// The pictures are the game's art; until they load a card shows a plain face.
void AddCard(uint32_t cards, uint32_t index, const char16_t* caption, float u1, float v1) {
    UiCardSelectAddMsg add = {1, 0, 0.0f, 0.0f, u1, v1};
    FrameSendMessage(cards, UI_CARD_SELECT_MSG_ADD, (uintptr_t)&add, 0);
    UiCardSelectCaptionMsg text = {index, 0, caption};
    FrameSendMessage(cards, UI_CARD_SELECT_MSG_SET_CAPTION, (uintptr_t)&text, 0);
}

// {activated, index} of the card select's notification 8; false for another notification.
bool CardChosen(const FrameNotification& n, UiCardSelectNotifyData* data) {
    if (n.childCode != CR_STEP_CHILD_CARDS || n.code != UI_CARD_SELECT_NOTIFY_SELECT || !n.data)
        return false;
    *data = *(const UiCardSelectNotifyData*)n.data;
    return true;
}

class CCrChapter : public UiCtlInstance {
public:
    // The account's chapters changed: the cards are made again.
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId != UI_MSG_ACCOUNT_CHAPTERS_UPDATE || !hdr.param || !*hdr.param)
            return false;
        static_cast<CCrChapter*>(UiCtlInstanceGet(hdr))->RebuildChapters();
        return true;
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_context = NeedContext(wparam);
        RebuildChapters();
        FrameSetForm(ThisFrame(), u"CharCreate-Chapter");
        FrameRegisterMessage(ThisFrame(), UI_MSG_ACCOUNT_CHAPTERS_UPDATE);
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        UiCardSelectNotifyData chosen;
        if (!CardChosen(*(const FrameNotification*)wparam, &chosen))
            return;
        ASSERT_MSG(chosen.index < CHAPTERS, "chapter");
        m_context->SetChapter(chosen.index + 1);
        if (chosen.flag)
            FrameNotify(ThisFrame(), CR_STEP_NOTIFY_NEXT, 0, 0);
    }
    void OnFrameShow(uintptr_t wparam) override {
        if (wparam)
            FrameSendMessage(FrameGetChild(ThisFrame(), CR_STEP_CHILD_CARDS), UI_CARD_SELECT_MSG_RESTART, 0, 0);
    }

private:
    void RebuildChapters() {
        uint32_t cards = MakeCards(ThisFrame(), CHAPTER_CARDS);
        for (uint32_t chapter = 1; chapter <= CHAPTERS; ++chapter)
            AddCard(cards, chapter - 1, TextBuildCoded(ConstChapterGetValue1(chapter)), 1.0f, 1.0f);
        FrameSendMessage(cards, UI_CARD_SELECT_MSG_SELECT, CHAPTERS - 1, 0);
        m_context->SetChapter(CHAPTERS);
    }

    CrContext* m_context = nullptr;
};

class CCrProfession : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        if (!hdr.param || !*hdr.param)
            return false;
        CCrProfession* self = static_cast<CCrProfession*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
        case CREATE_MSG_CHAPTER_CHANGED: self->RebuildProfessions(); self->UpdateTexts(); return true;
        case CREATE_MSG_SEX_CHANGED: self->RebuildProfessions(); self->UpdateTexts(); return true;
        case CREATE_MSG_PROFESSION_CHANGED: self->UpdateTexts(); return true;
        case CR_PROFESSION_MSG_GET_OFFERED:
            if (wparam && lparam) {
                for (uint32_t i = 0; i < self->m_count; ++i)
                    ((uint32_t*)wparam)[i] = self->m_offered[i];
                *(uint32_t*)lparam = self->m_count;
            }
            return true;
        default: return false;
        }
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_context = NeedContext(wparam);
        uint32_t frame = ThisFrame();
        FrameCreate(frame, 0x24100, CR_PROFESSION_CHILD_DESCRIPTION, CtlTextProc, 0, nullptr);
        uint32_t name = FrameCreate(frame, 0x24000, CR_PROFESSION_CHILD_NAME, CtlTextProc, 0, u"Name");
        FrameSetTextStyle(name, 8);
        RebuildProfessions();
        UpdateTexts();
        FrameSetForm(frame, u"CharCreate-Profession");
        OnFrameMsg76(0);
        for (uint32_t msg : {(uint32_t)CREATE_MSG_CHAPTER_CHANGED, (uint32_t)CREATE_MSG_PROFESSION_CHANGED,
                             (uint32_t)CREATE_MSG_SEX_CHANGED, (uint32_t)FRAME_MSG_LANGUAGE})
            FrameRegisterMessage(frame, msg);
    }
    // The language changed: the name shows for some text languages only.
    void OnFrameMsg76(uintptr_t) override {
        FrameShow(FrameGetChild(ThisFrame(), CR_PROFESSION_CHILD_NAME),
                  CrProfessionNameShown(UiLanguageGetUse(LANGUAGE_USE_TEXT)));
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        UiCardSelectNotifyData chosen;
        if (!CardChosen(*(const FrameNotification*)wparam, &chosen))
            return;
        ASSERT_MSG(chosen.index < m_count, "index < professions");
        m_context->RequestProfession(m_offered[chosen.index]);
        if (chosen.flag)
            FrameNotify(ThisFrame(), CR_STEP_NOTIFY_NEXT, 0, 0);
    }
    void OnFrameShow(uintptr_t wparam) override {
        if (wparam)
            FrameSendMessage(FrameGetChild(ThisFrame(), CR_STEP_CHILD_CARDS), UI_CARD_SELECT_MSG_RESTART, 0, 0);
    }

private:
    void RebuildProfessions() {
        m_params = {0.33296216f, 1.3f, 0.0f, 0.988989f, 1.0f, m_context->GetChapter() == 1 ? 8 : 10};
        uint32_t cards = MakeCards(ThisFrame(), m_params);
        m_count = 0;
        for (uint32_t profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
            if (!m_context->IsProfessionAllowed(profession))
                continue;
            AddCard(cards, m_count, TextBuildCoded(ConstCharGetProfessionTextId(profession)), 0.8984375f,
                    0.876953125f);
            m_offered[m_count++] = profession;
        }
        FrameSendMessage(cards, UI_CARD_SELECT_MSG_SELECT, 0, 0);  // profession 1 is always first
    }

    void UpdateTexts() {
        uint32_t frame = ThisFrame();
        uint32_t profession = m_context->GetProfession();
        const char16_t* name = TextBuildCoded(ConstCharGetProfessionTextId(profession));
        CtlTextSetCodedText(FrameGetChild(frame, CR_PROFESSION_CHILD_NAME), name);
        CtlTextSetCodedText(FrameGetChild(frame, CR_PROFESSION_CHILD_DESCRIPTION),
                            TextBuildCodedArgs(CrProfessionDescriptionText(profession), {{TEXT_PARAM_STR1, name}}));
    }

    CrContext* m_context = nullptr;
    UiCardSelectParams m_params = {};
    uint32_t m_offered[CHAR_PROFESSIONS] = {};
    uint32_t m_count = 0;
};

// The sex cards: one per sex, the current one selected, each showing a live preview of the
// character in that sex, drawn every frame into a render target of its own. Without render
// targets (or when the device cannot draw into them) the cards show a plain face.
class CCrSex : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (!hdr.param || !*hdr.param)
            return false;
        if (hdr.msgId != CREATE_MSG_PROFESSION_CHANGED && hdr.msgId != CREATE_MSG_CHAPTER_CHANGED)
            return false;
        static_cast<CCrSex*>(UiCtlInstanceGet(hdr))->UpdateSexModels();
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_context = NeedContext(wparam);
        uint32_t cards = MakeCards(ThisFrame(), SEX_CARDS);
        for (uint32_t sex = 0; sex < CREATE_SEXES; ++sex)
            AddCard(cards, sex, TextBuildCoded(SEX_CAPTIONS[sex]), 1.0f, 1.0f);
        FrameSendMessage(cards, UI_CARD_SELECT_MSG_SELECT, m_context->GetSex(), 0);
        m_resetCount = GrDeviceExists() ? GrDeviceGetResetCount(nullptr) : 0;
        MakeTargets();
        for (uint32_t sex = 0; sex < CREATE_SEXES; ++sex) {
            m_models[sex] = UiChModel::Create();
            m_models[sex]->AddRef();
        }
        UpdateSexModels();
        for (uint32_t msg : {(uint32_t)FRAME_MSG_PREPARE, (uint32_t)CREATE_MSG_CHAPTER_CHANGED,
                             (uint32_t)CREATE_MSG_PROFESSION_CHANGED})
            FrameRegisterMessage(ThisFrame(), msg);
        UiCharModelLightsAddRef();
    }
    void OnFrameDestroy() override {
        for (UiChModel*& model : m_models) {
            if (model)
                model->Release();
            model = nullptr;
        }
        ReleaseTargets();
        UiCharModelLightsRelease();
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        UiCardSelectNotifyData chosen;
        if (!CardChosen(*(const FrameNotification*)wparam, &chosen))
            return;
        ASSERT_MSG(chosen.index < CREATE_SEXES, "sex");
        m_context->SetSex(chosen.index);
        if (chosen.flag)
            FrameNotify(ThisFrame(), CR_STEP_NOTIFY_NEXT, 0, 0);
    }
    void OnFrameShow(uintptr_t wparam) override {
        if (wparam)
            FrameSendMessage(FrameGetChild(ThisFrame(), CR_STEP_CHILD_CARDS), UI_CARD_SELECT_MSG_RESTART, 0, 0);
    }
    void OnFramePrepare(uintptr_t wparam) override {
        if (!FrameIsVisible(ThisFrame()) || !GrDeviceExists())
            return;
        // A reset device lost the targets' contents: they are made again.
        uint32_t resets = GrDeviceGetResetCount(nullptr);
        if (resets != m_resetCount) {
            m_resetCount = resets;
            ReleaseTargets();
            MakeTargets();
        }
        if (!m_usable)
            return;
        float seconds = wparam ? *(const float*)wparam : 0;
        for (uint32_t sex = 0; sex < CREATE_SEXES; ++sex)
            DrawPreview(sex, seconds);
        ++m_drawn;
    }

    // Tests: frames drawn into the targets, and whether the targets are used.
    uint32_t Drawn() const { return m_drawn; }
    bool UsesTargets() const { return m_usable; }

private:
    void MakeTargets() {
        if (!GrDeviceExists() || !(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & RENDER_TARGET_CAPS))
            return;
        bool ok = GrDeviceFlush(nullptr);
        for (uint32_t sex = 0; ok && sex < CREATE_SEXES; ++sex) {
            m_targets[sex] = GrTextureCreateRenderTarget({SEX_TARGET_WIDTH, SEX_TARGET_HEIGHT}, false);
            GrDeviceSetRenderTarget(nullptr, m_targets[sex], true, nullptr);
            ok = m_targets[sex] && GrDeviceFlush(nullptr);
            if (ok)
                m_materials[sex] = GrMaterialCreate(1, &m_targets[sex], &TARGET_OP, &TARGET_LAYER_FLAGS, nullptr,
                                                    nullptr, TARGET_MATERIAL_FLAGS, 0);
            ok = ok && m_materials[sex];
        }
        GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
        ok = GrDeviceFlush(nullptr) && ok;
        if (!ok) {
            ReleaseTargets();
            return;
        }
        m_usable = true;
        uint32_t cards = FrameGetChild(ThisFrame(), CR_STEP_CHILD_CARDS);
        for (uint32_t sex = 0; sex < CREATE_SEXES; ++sex) {
            UiCardSelectPictureMsg picture = {sex, (uintptr_t)m_materials[sex]};
            FrameSendMessage(cards, UI_CARD_SELECT_MSG_SET_PICTURE, (uintptr_t)&picture, 0);
        }
    }
    void ReleaseTargets() {
        for (uint32_t sex = 0; sex < CREATE_SEXES; ++sex) {
            HandleCloseOptional(m_materials[sex]);
            HandleCloseOptional(m_targets[sex]);
            m_materials[sex] = nullptr;
            m_targets[sex] = nullptr;
        }
        m_usable = false;
    }

    // Each sex in the chosen profession, in the starter clothes of its chapter.
    void UpdateSexModels() {
        uint32_t chapter = m_context->IsPvp() ? m_context->GetRace() + 1 : m_context->GetChapter();
        if (!chapter)
            chapter = 1;
        uint32_t cards = FrameGetChild(ThisFrame(), CR_STEP_CHILD_CARDS);
        for (uint32_t sex = 0; sex < CREATE_SEXES; ++sex) {
            if (!m_models[sex])
                continue;
            m_models[sex]->SetComposite(m_context->GetAppearanceForSex(sex));
            m_models[sex]->DressDefault(chapter, m_context->GetSlotColor(0));
            FrameSendMessage(cards, UI_CARD_SELECT_MSG_SET_AVAILABLE, sex, 0);
        }
    }

    void DrawPreview(uint32_t sex, float seconds) {
        UiChModel* model = m_models[sex];
        m_points.SetCount(0);
        model->FindPoints(ANCHOR_KEY, &m_points, nullptr);
        bool anchored = m_points.Count() != 0;
        Vec3 anchor = anchored ? m_points[0] : Vec3{0, 0, 0};
        const Vec3 eye = {anchor.x, anchor.y + 67.06707f, anchor.z + 0.700701f};
        const Vec3 target = {anchor.x, anchor.y, anchor.z + 1.401402f};
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        const float halfWidth = PREVIEW_DISTANCE * tanf(PREVIEW_HALF_ANGLE);
        const float halfHeight = halfWidth / ((float)SEX_TARGET_WIDTH / SEX_TARGET_HEIGHT);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-halfWidth, -halfHeight, halfWidth, halfHeight}, PREVIEW_DISTANCE);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
        ModelViewPush();
        ModelViewSet(eye, MathNormalize3(Vec3{target.x - eye.x, target.y - eye.y, target.z - eye.z}));
        m_render.clear();
        model->Update(seconds, &m_render);
        // Models without a frustum cannot be drawn: a model not built far enough to have its
        // anchor is left out, and the card shows the cleared target.
        if (!anchored)
            m_render.clear();
        if (!m_render.empty()) {
            GrModelSetFrustums((uint32_t)m_render.size(), m_render.data());
            UiCharModelLightsApply((uint32_t)m_render.size(), m_render.data());
        }
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, m_targets[sex], true, nullptr);
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
        if (!m_render.empty())
            GrDeviceRenderModels(nullptr, (uint32_t)m_render.size(), m_render.data(), 0);
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
        GrDeviceFlush(nullptr);
        ModelViewPop();
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }

    static constexpr uint32_t SEX_CAPTIONS[CREATE_SEXES] = {421, 420};
    static inline const UiCardSelectParams SEX_CARDS = {0.4f, 0.8f, -0.2f, 0.0f, 1.0f, 4};
    static constexpr uint32_t SEX_TARGET_WIDTH = 256, SEX_TARGET_HEIGHT = 512;
    static constexpr uint32_t RENDER_TARGET_CAPS = 0x100000;
    static constexpr uint32_t TARGET_OP = 0, TARGET_LAYER_FLAGS = 0x180, TARGET_MATERIAL_FLAGS = 384;
    static constexpr uint32_t ANCHOR_KEY = 36543;
    static constexpr float PREVIEW_DISTANCE = 1000.0f;
    static constexpr float PREVIEW_HALF_ANGLE = 0.1563035f;

    CrContext* m_context = nullptr;
    UiChModel* m_models[CREATE_SEXES] = {};
    HGrTexture m_targets[CREATE_SEXES] = {};
    HGrMaterial m_materials[CREATE_SEXES] = {};
    bool m_usable = false;
    uint32_t m_resetCount = 0;
    uint32_t m_drawn = 0;
    std::vector<HGrModel> m_render;
    TArray<Vec3> m_points;
};

}  // namespace

uint32_t CrSexProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCrSex>(hdr, wparam, lparam);
}

uint32_t CrProfessionDescriptionText(uint32_t profession) {
    ASSERT(profession && profession < CHAR_PROFESSIONS);
    return DESCRIPTION_TEXTS[profession - 1];
}

bool CrProfessionNameShown(int32_t language) {
    return language == 1 || language == 6 || language == 7 || language == 8;
}

uint32_t CrChapterProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCrChapter>(hdr, wparam, lparam);
}

uint32_t CrProfessionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCrProfession>(hdr, wparam, lparam);
}
