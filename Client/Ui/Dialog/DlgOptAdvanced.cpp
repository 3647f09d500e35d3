#include "Client/Ui/Dialog/DlgOptAdvanced.h"

#include "Client/AgentView/AvPrefs.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptGraphics.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Client/Ui/UiRoot.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <math.h>

namespace {

constexpr uint32_t FIRST_NON_CONTROL = DLG_OPT_ADVANCED_CHILD_TERRAIN;
constexpr uint32_t LABEL_COLOR = 0xFFFFEAB8;
constexpr uint32_t LABEL_STYLE = 0x20000;
constexpr int32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t BUTTON_STYLE = 0x440000;
constexpr float LABEL_EXTRA = 25;
constexpr float LABEL_MAX = 300;
constexpr float MARGIN = 5;

constexpr unsigned PREF_FLAG_PLAYER_RESOLUTION = 82;

const DlgOptItem TERRAIN_ITEMS[] = {{1389, 1}, {1390, 2}, {1391, 3}};
const DlgOptItem REFLECTION_ITEMS[] = {{1384, 0}, {1385, 1}, {1386, 2}, {1387, 3}};
const DlgOptItem TEXTURE_ITEMS[] = {{1407, 2}, {1408, 1}, {1409, 0}};
const DlgOptItem SHADOW_ITEMS[] = {{1401, 0}, {1402, 1}, {1403, 2}, {1404, 3}, {100274, 4}};
const DlgOptItem SHADER_ITEMS[] = {{44169, 1}, {44170, 2}, {44171, 3}};
const DlgOptItem FPS_ITEMS[] = {{1360, 0}, {78866, 1}, {78867, 2}, {78868, 3}};

struct ListRow {
    uint32_t label;
    const char16_t* labelName;
    uint32_t labelText;
    uint32_t list;
    const char16_t* listName;
    const DlgOptItem* items;
    unsigned count;
};
const ListRow LIST_ROWS[] = {
    {1, u"TxtTerrainQlty", 1388, DLG_OPT_ADVANCED_CHILD_TERRAIN, u"CboTerrainQlty", TERRAIN_ITEMS, 3},
    {2, u"TxtReflectQlty", 1383, DLG_OPT_ADVANCED_CHILD_REFLECTIONS, u"CboReflectQlty", REFLECTION_ITEMS, 4},
    {3, u"TxtTextureQlty", 1406, DLG_OPT_ADVANCED_CHILD_TEXTURES, u"CboTextureQlty", TEXTURE_ITEMS, 3},
    {4, u"TxtShadowQlty", 1400, DLG_OPT_ADVANCED_CHILD_SHADOWS, u"CboShadowQlty", SHADOW_ITEMS, 5},
    {5, u"TxtShaderQlty", 44168, DLG_OPT_ADVANCED_CHILD_SHADERS, u"CboShaderQlty", SHADER_ITEMS, 3},
    {6, u"TxtFps", 78865, DLG_OPT_ADVANCED_CHILD_FPS, u"CboFpsLimit", FPS_ITEMS, 4},
};

void SetBothModes(uint32_t metric, uint32_t value) {
    if (!GrDeviceExists())
        return;
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, metric, value);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, metric, value);
}

uint32_t CurrentMetric(uint32_t metric) {
    if (!GrDeviceExists())
        return 0;
    uint32_t mode = GrDeviceGetMode(nullptr);
    return mode < GR_MODES ? GrDeviceGetModeMetric(nullptr, mode, metric) : 0;
}

class CAdvanced : public CDlgOptPage<CAdvanced> {
public:
    CAdvanced() : CDlgOptPage(FIRST_NON_CONTROL) {}

    static void OnClassCreate(const FrameClassCreate&) {}

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        FrameSetTitle(frame, TextBuildCoded(1349));
        DlgOptText(frame, DLG_OPT_ADVANCED_CHILD_HEADER, 1366, u"TxtHeader", 0, HEADER_TEXT_STYLE);
        for (const ListRow& row : LIST_ROWS) {
            DlgOptText(frame, row.label, row.labelText, row.labelName, LABEL_STYLE, -1, LABEL_COLOR);
            DlgOptDropListFill(DlgOptDropList(frame, row.list, row.listName), row.items, row.count);
        }
        DlgOptText(frame, 7, 1368, u"TxtGamma", LABEL_STYLE, -1, LABEL_COLOR);
        DlgOptSlider(frame, DLG_OPT_ADVANCED_CHILD_GAMMA, u"SliderGamma", 0, 1000, 0);
        if (ParamGetValue(PARAM_FPS))
            FrameEnable(FrameGetChild(frame, DLG_OPT_ADVANCED_CHILD_FPS), false);
        DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_FORCED_FILTERING, 73189, u"ChkForceFiltering", false);
        DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_POST_PROCESS, 1365, u"ChkPostProcess", false);
        if (FeatureIsEnabled(FEATURE_ADVANCED_POST_PROCESSING)) {
            DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_BLOOM, 79608, u"ChkBloomHD", false);
            DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_SSAO, 79609, u"ChkSsao", false);
        }
        DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_VSYNC, 1369, u"ChkVsync", false);
        if (FeatureIsEnabled(FEATURE_HD_UI))
            DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_HD_UI, 79610, u"ChkHdUi", false);
        DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_PLAYER_RESOLUTION, 94122, u"ChkPlayerResolution", false);
        DlgOptCheck(frame, DLG_OPT_ADVANCED_CHILD_NO_LOD, 78869, u"ChkNoLod", false);
        uint32_t button = FrameCreate(frame, BUTTON_STYLE, DLG_OPT_ADVANCED_CHILD_AUTO_DETECT, UiCtlBtnProc, 0,
                                      u"BtnAutoDetect");
        CtlBtnSetCodedText(button, TextBuildCoded(1367));
        if (GrDeviceExists() && GrDeviceGetInterface(nullptr) == 1)
            FrameSetTextStyle(FrameCreate(frame, 0, DLG_OPT_ADVANCED_CHILD_INTERFACE, CtlTextProc,
                                          (uintptr_t)TextBuildCodedArgs(1370, {{TEXT_PARAM_CODED1, TextBuildCoded(1372)}}),
                                          u"TxtInterface"),
                              3);
        Show();
        Arrange();
    }

    void Arrange() {
        uint32_t frame = ThisFrame();
        const uint32_t labels[] = {1, 2, 3, 4, 5, 6, 7};
        float width = std::min(DlgOptWidest(frame, labels, 7) + LABEL_EXTRA, LABEL_MAX);
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)
            ->SetMargins({MARGIN, MARGIN, MARGIN, MARGIN});
        m_layout.AddFrame(DLG_OPT_ADVANCED_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        for (const ListRow& row : LIST_ROWS)
            DlgOptAddLabelRow(&m_layout, row.label, row.list, width);
        DlgOptAddLabelRow(&m_layout, 7, DLG_OPT_ADVANCED_CHILD_GAMMA, width);
        for (uint32_t code : {DLG_OPT_ADVANCED_CHILD_VSYNC, DLG_OPT_ADVANCED_CHILD_HD_UI, DLG_OPT_ADVANCED_CHILD_POST_PROCESS,
                              DLG_OPT_ADVANCED_CHILD_BLOOM, DLG_OPT_ADVANCED_CHILD_SSAO,
                              DLG_OPT_ADVANCED_CHILD_FORCED_FILTERING, DLG_OPT_ADVANCED_CHILD_NO_LOD,
                              DLG_OPT_ADVANCED_CHILD_PLAYER_RESOLUTION, DLG_OPT_ADVANCED_CHILD_AUTO_DETECT,
                              DLG_OPT_ADVANCED_CHILD_INTERFACE})
            if (FrameGetChild(frame, code))
                m_layout.AddFrame(code, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true)->SetMargins({0, 1, 0, 1});
        m_layout.End();
    }

    void OnControl(const FrameNotification& n) {
        uint32_t code = n.childCode;
        if (code >= DLG_OPT_ADVANCED_CHILD_FORCED_FILTERING && code <= DLG_OPT_ADVANCED_CHILD_NO_LOD) {
            if (n.code != DLG_OPT_NOTIFY_CHECKED && n.code != DLG_OPT_NOTIFY_UNCHECKED)
                return;
            if (code == DLG_OPT_ADVANCED_CHILD_VSYNC)
                m_dirty |= DLG_OPT_DIRTY_VSYNC;
            Apply();
            return;
        }
        switch (code) {
        case DLG_OPT_ADVANCED_CHILD_TERRAIN:
        case DLG_OPT_ADVANCED_CHILD_REFLECTIONS:
        case DLG_OPT_ADVANCED_CHILD_SHADOWS:
        case DLG_OPT_ADVANCED_CHILD_FPS:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                Apply();
            break;
        case DLG_OPT_ADVANCED_CHILD_TEXTURES:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT) {
                m_dirty |= DLG_OPT_DIRTY_TEXTURES;
                Apply();
            }
            break;
        case DLG_OPT_ADVANCED_CHILD_SHADERS:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT) {
                m_dirty |= DLG_OPT_DIRTY_SHADERS;
                Apply();
            }
            break;
        case DLG_OPT_ADVANCED_CHILD_GAMMA:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED) {
                m_dirty |= DLG_OPT_DIRTY_GAMMA;
                Apply();
            }
            break;
        case DLG_OPT_ADVANCED_CHILD_AUTO_DETECT:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                AutoDetect();
            break;
        default:
            break;
        }
    }

    bool OnPageMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId != DLG_OPT_ADVANCED_MSG_SHOW)
            return false;
        Show();
        *result = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void SetCheck(uint32_t code, bool checked) {
        if (uint32_t box = Child(code))
            CtlBtnSetChecked(box, checked ? 1 : 0);
    }

    bool Checked(uint32_t code) const {
        uint32_t box = Child(code);
        return box && DlgOptIsChecked(box);
    }

    int32_t Data(uint32_t code) const { return DlgOptDropListSelectedData(Child(code), 0); }

    void Show() {
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_TERRAIN), MapGetPref(MAP_PREF_TEX_QUALITY));
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_REFLECTIONS), MapGetPref(MAP_PREF_REFLECTIONS));
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_TEXTURES), (int32_t)CurrentMetric(DLG_OPT_METRIC_TEXTURE_LOD));
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_SHADOWS), (int32_t)AvPrefsGet(AV_PREF_SHADOW_QUALITY));
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_SHADERS),
                                 (int32_t)CurrentMetric(DLG_OPT_METRIC_SHADER_QUALITY));
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_FPS), std::min(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 3));
        SetCheck(DLG_OPT_ADVANCED_CHILD_FORCED_FILTERING, CurrentMetric(DLG_OPT_METRIC_FORCED_FILTERING) != 0);
        SetCheck(DLG_OPT_ADVANCED_CHILD_HD_UI, PrefGetFlag(PREF_FLAG_HD_UI));
        bool post = PostProcIsInitialized();
        SetCheck(DLG_OPT_ADVANCED_CHILD_POST_PROCESS, post);
        SetCheck(DLG_OPT_ADVANCED_CHILD_BLOOM, PrefGetFlag(PREF_FLAG_POST_PROC_BLOOM_HD));
        SetCheck(DLG_OPT_ADVANCED_CHILD_SSAO, PrefGetFlag(PREF_FLAG_POST_PROC_SSAO));
        for (uint32_t code : {DLG_OPT_ADVANCED_CHILD_BLOOM, DLG_OPT_ADVANCED_CHILD_SSAO})
            if (uint32_t box = Child(code))
                FrameEnable(box, post);
        SetCheck(DLG_OPT_ADVANCED_CHILD_VSYNC, CurrentMetric(DLG_OPT_METRIC_VSYNC) != 0);
        SetCheck(DLG_OPT_ADVANCED_CHILD_PLAYER_RESOLUTION, PrefGetFlag(PREF_FLAG_PLAYER_RESOLUTION));
        SetCheck(DLG_OPT_ADVANCED_CHILD_NO_LOD, PrefGetFlag(PREF_FLAG_NO_LOD));
        uint32_t gamma = GrDeviceExists() ? GrDeviceGetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_GAMMA) : 0;
        DlgOptSliderSet(Child(DLG_OPT_ADVANCED_CHILD_GAMMA), DlgOptGammaToSlider(gamma));
    }

    void Apply() {
        PrefSetEnum(PREF_ENUM_FPS_LIMIT, Data(DLG_OPT_ADVANCED_CHILD_FPS));
        UiApplyFrameRateLimit(0);
        if (m_dirty & DLG_OPT_DIRTY_SHADERS) {
            int32_t quality = Data(DLG_OPT_ADVANCED_CHILD_SHADERS);
            SetBothModes(DLG_OPT_METRIC_SHADER_QUALITY, (uint32_t)quality);
            PrefSetEnum(PREF_ENUM_SHADER_QUALITY, quality);
        }
        int32_t shadows = Data(DLG_OPT_ADVANCED_CHILD_SHADOWS);
        AvPrefsSet(AV_PREF_SHADOW_QUALITY, (uint32_t)shadows);
        PrefSetEnum(PREF_ENUM_SHADOW_QUALITY, shadows);
        int32_t terrain = Data(DLG_OPT_ADVANCED_CHILD_TERRAIN);
        MapSetPref(MAP_PREF_TEX_QUALITY, terrain);
        PrefSetEnum(PREF_ENUM_TERRAIN_QUALITY, terrain);
        int32_t reflections = Data(DLG_OPT_ADVANCED_CHILD_REFLECTIONS);
        MapSetPref(MAP_PREF_REFLECTIONS, reflections);
        PrefSetEnum(PREF_ENUM_REFLECTIONS, reflections);
        bool noLod = Checked(DLG_OPT_ADVANCED_CHILD_NO_LOD);
        MapSetPref(MAP_PREF_HIGH_QUALITY, noLod ? 1 : 0);
        PrefSetFlag(PREF_FLAG_NO_LOD, noLod);
        if (m_dirty & DLG_OPT_DIRTY_TEXTURES) {
            int32_t lod = Data(DLG_OPT_ADVANCED_CHILD_TEXTURES);
            SetBothModes(DLG_OPT_METRIC_TEXTURE_LOD, (uint32_t)lod);
            PrefSetValue(PREF_VALUE_TEXTURE_LOD, (uint32_t)lod);
        }
        bool filtering = Checked(DLG_OPT_ADVANCED_CHILD_FORCED_FILTERING);
        SetBothModes(DLG_OPT_METRIC_FORCED_FILTERING, filtering ? 1 : 0);
        PrefSetValue(PREF_VALUE_TEX_FILTER_MODE, filtering ? 1 : 0);
        ApplyPostProcessing();
        if (m_dirty & DLG_OPT_DIRTY_VSYNC) {
            bool vsync = Checked(DLG_OPT_ADVANCED_CHILD_VSYNC);
            SetBothModes(DLG_OPT_METRIC_VSYNC, vsync ? 1 : 0);
            PrefSetFlag(PREF_FLAG_VERTICAL_SYNC, vsync);
        }
        if (m_dirty & DLG_OPT_DIRTY_GAMMA) {
            uint32_t gamma = DlgOptSliderToGamma(DlgOptSliderValue(Child(DLG_OPT_ADVANCED_CHILD_GAMMA)));
            SetBothModes(DLG_OPT_METRIC_GAMMA, gamma);
            PrefSetValue(PREF_VALUE_FULLSCREEN_GAMMA, gamma);
        }
        if (FeatureIsEnabled(FEATURE_HD_UI) && Child(DLG_OPT_ADVANCED_CHILD_HD_UI))
            PrefSetFlag(PREF_FLAG_HD_UI, Checked(DLG_OPT_ADVANCED_CHILD_HD_UI));
        PrefSetFlag(PREF_FLAG_PLAYER_RESOLUTION, Checked(DLG_OPT_ADVANCED_CHILD_PLAYER_RESOLUTION));
        FrameNotify(ThisFrame(), DLG_OPT_NOTIFY_CHANGED, 0, 0);
        m_dirty = 0;
    }

    void ApplyPostProcessing() {
        bool on = Checked(DLG_OPT_ADVANCED_CHILD_POST_PROCESS);
        uint32_t before = PrefGetPostProcFlags();
        for (uint32_t code : {DLG_OPT_ADVANCED_CHILD_BLOOM, DLG_OPT_ADVANCED_CHILD_SSAO})
            if (uint32_t box = Child(code))
                FrameEnable(box, on);
        if (on) {
            if (Child(DLG_OPT_ADVANCED_CHILD_BLOOM))
                PrefSetFlag(PREF_FLAG_POST_PROC_BLOOM_HD, Checked(DLG_OPT_ADVANCED_CHILD_BLOOM));
            if (Child(DLG_OPT_ADVANCED_CHILD_SSAO))
                PrefSetFlag(PREF_FLAG_POST_PROC_SSAO, Checked(DLG_OPT_ADVANCED_CHILD_SSAO));
        }
        PrefSetFlag(PREF_FLAG_POST_PROCESS, on);
        uint32_t after = PrefGetPostProcFlags();
        if (on) {
            if (after != before)
                PostProcShutdown();
            if (!PostProcIsInitialized())
                PostProcSetEffectMask(after);
        } else if (PostProcIsInitialized()) {
            PostProcShutdown();
        }
    }

    void AutoDetect() {
        PrefHardware hw = {1, 1, 1, false, 0};
        if (GrDeviceExists())
            hw = PrefHardwareDefaults(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS),
                                      GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY),
                                      GrDeviceGetMetric(nullptr, GR_METRIC_QUALITY_FIRST),
                                      GrDeviceGetMetric(nullptr, GR_METRIC_QUALITY_SECOND));
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_SHADOWS), hw.shadowQuality);
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_TERRAIN), hw.terrainQuality);
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_REFLECTIONS), hw.reflections);
        DlgOptDropListSelectData(Child(DLG_OPT_ADVANCED_CHILD_TEXTURES), (int32_t)hw.textureLod);
        SetCheck(DLG_OPT_ADVANCED_CHILD_FORCED_FILTERING, false);
        SetCheck(DLG_OPT_ADVANCED_CHILD_POST_PROCESS, hw.postProcess);
        bool advanced = hw.postProcess && FeatureIsEnabled(FEATURE_ADVANCED_POST_PROCESSING);
        SetCheck(DLG_OPT_ADVANCED_CHILD_BLOOM, advanced);
        SetCheck(DLG_OPT_ADVANCED_CHILD_SSAO, advanced);
        SetCheck(DLG_OPT_ADVANCED_CHILD_VSYNC, true);
        SetCheck(DLG_OPT_ADVANCED_CHILD_HD_UI, true);
        SetCheck(DLG_OPT_ADVANCED_CHILD_PLAYER_RESOLUTION, false);
        SetCheck(DLG_OPT_ADVANCED_CHILD_NO_LOD, false);
        DlgOptSliderSet(Child(DLG_OPT_ADVANCED_CHILD_GAMMA), DlgOptGammaToSlider(0));
        m_dirty = ~0u;
        Apply();
    }

    uint32_t m_dirty = 0;
};

}  // namespace

int32_t DlgOptGammaToSlider(uint32_t fixed) {
    double gamma = fixed ? fixed / 65536.0 : 1.0;
    return std::clamp((int32_t)floor((gamma - 0.5) / 3 * 1000), 0, 1000);
}

uint32_t DlgOptSliderToGamma(int32_t slider) {
    double gamma = std::clamp(slider, 0, 1000) / 1000.0 * 3 + 0.5;
    return (uint32_t)floor(gamma * 65536);
}

uint32_t DlgOptAdvancedProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CAdvanced>(hdr, wparam, lparam);
}
