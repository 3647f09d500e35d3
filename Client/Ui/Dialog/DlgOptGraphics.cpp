#include "Client/Ui/Dialog/DlgOptGraphics.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvPrefs.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Dialog/DlgOptAdvanced.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Client/Ui/Dialog/DlgTimeout.h"
#include "Client/Ui/UiRoot.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <algorithm>
#include <map>
#include <stdio.h>

const DlgOptQualityRow DLG_OPT_QUALITY_ROWS[4] = {
    {1, 0, 1, 0, 1, 1, false, false},
    {2, 1, 2, 0, 2, 0, false, false},
    {3, 2, 3, 0, 3, 0, true, false},
    {3, 3, 3, 1, 4, 0, true, true},
};

namespace {

constexpr uint32_t FIRST_NON_CONTROL = 8;
constexpr int32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t MIN_BITS = 24;
constexpr uint32_t MIN_WIDTH = 800;
constexpr uint32_t MIN_HEIGHT = 600;
constexpr uint32_t TEXT_WINDOWED[DLG_OPT_WINDOW_VARIANTS] = {1351, 78864, 100267};
constexpr uint32_t TEXT_FULL_SCREEN = 1352;
constexpr uint32_t TEXT_RATE = 1354;
constexpr uint32_t TEXT_RATE_DEFAULT = 1355;
constexpr uint32_t TEXT_CANNOT_USE = 1356;
constexpr uint32_t TEXT_CONFIRM = 1373;
constexpr uint32_t TEXT_REVERT = 30;
constexpr uint32_t TEXT_KEEP = 1374;
constexpr uint32_t TEXT_OK = 23;
constexpr uint32_t FAILED_STYLE = 0x88020;
constexpr unsigned TXT_EMB_CANNOT_RESTORE = 60;
constexpr uint32_t POST_PROC_FXAA_BIT = 0x20;
constexpr float LABEL_EXTRA = 10;

constexpr unsigned PREF_FLAG_PLAYER_RESOLUTION = 82;

struct MultiSampleOption {
    int32_t value;
    uint32_t textId;
    uint32_t capsBit;
};
const MultiSampleOption MULTI_SAMPLE_OPTIONS[6] = {
    {0, 1360, 0}, {1, 79607, 0x40000}, {2, 1361, 0x400}, {3, 1362, 0x800}, {4, 1363, 0x1000}, {5, 100268, 0x2000},
};

const DlgOptItem SCALE_ITEMS[] = {{1397, -1}, {1396, 0}, {1398, 1}, {1399, 2}, {79617, 3}, {79618, 4}};

struct LabelRow {
    uint32_t label;
    const char16_t* name;
    uint32_t textId;
    uint32_t control;
};
const LabelRow LABEL_ROWS[] = {
    {1, u"TxtResolution", 1350, DLG_OPT_GRAPHICS_CHILD_RESOLUTION},
    {2, u"TxtRefresh", 1353, DLG_OPT_GRAPHICS_CHILD_REFRESH},
    {3, u"TxtMultiSample", 1364, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE},
    {7, u"TxtScale", 1395, DLG_OPT_GRAPHICS_CHILD_SCALE},
};

void SetBothModes(uint32_t metric, uint32_t value) {
    if (!GrDeviceExists())
        return;
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, metric, value);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, metric, value);
}

bool EnumDeviceMode(void*, uint32_t index, uint32_t* width, uint32_t* height, uint32_t* bits, uint32_t* rate) {
    return GrDeviceEnumDisplayMode(0, 0, index, width, height, bits, rate);
}

DlgOptEnumModeFunc s_enumMode = EnumDeviceMode;
void* s_enumModeUser;

// The page also lives where no device was made (an interface without a game window): it
// then offers the windowed entries and writes nothing.
bool HasDevice() {
    return GrDeviceExists() && GrDeviceGetMode(nullptr) < GR_MODES;
}

// Refreshes the post-processing effects after their flags changed.
void RestartPostProcessing(bool on) {
    if (!on) {
        if (PostProcIsInitialized())
            PostProcShutdown();
        return;
    }
    PostProcShutdown();
    PostProcSetEffectMask(PrefGetPostProcFlags());
}

class CGraphics : public CDlgOptPage<CGraphics> {
public:
    CGraphics() : CDlgOptPage(FIRST_NON_CONTROL) {}

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        for (uint32_t msg : {(uint32_t)FRAME_MSG_LANGUAGE, (uint32_t)FRAME_MSG_ROOT_RESIZED})
            FrameRegisterMessage(frame, msg);
        DlgOptText(frame, DLG_OPT_GRAPHICS_CHILD_HEADER, 1349, u"TxtHeader", 0, HEADER_TEXT_STYLE);
        for (const LabelRow& row : LABEL_ROWS)
            DlgOptText(frame, row.label, row.textId, row.name);
        DlgOptText(frame, 4, 1357, u"TxtQualityLabel");
        DlgOptText(frame, 5, 1358, u"TxtQualityLow");
        DlgOptText(frame, 6, 1359, u"TxtQualityHigh", CTLTEXT_STYLE_RIGHT);
        uint32_t resolution = DlgOptDropList(frame, DLG_OPT_GRAPHICS_CHILD_RESOLUTION, u"DropResolution");
        DlgOptDropList(frame, DLG_OPT_GRAPHICS_CHILD_REFRESH, u"DropRefresh");
        DlgOptDropList(frame, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE, u"DropMultiSample");
        DlgOptDropList(frame, DLG_OPT_GRAPHICS_CHILD_SCALE, u"DropScale");
        DlgOptCheck(frame, DLG_OPT_GRAPHICS_CHILD_DPI, 79619, u"ChkDpiScaling", PrefGetFlag(PREF_FLAG_DPI_SCALING));
        DlgOptSlider(frame, DLG_OPT_GRAPHICS_CHILD_QUALITY, u"SliderQuality", 0, 3, 0);
        FrameCreate(frame, 0, DLG_OPT_GRAPHICS_CHILD_ADVANCED, DlgOptAdvancedProc, 0, u"Advanced");

        DlgOptBuildModeList(s_enumMode, s_enumModeUser, &m_modes);
        for (unsigned i = 0; i < m_modes.entries.size(); ++i) {
            const DlgOptModeEntry& entry = m_modes.entries[i];
            if (entry.mode == GR_MODE_WINDOWED) {
                CtlDropListAddItem(resolution, TextBuildCoded(TEXT_WINDOWED[entry.variant]), (int32_t)i);
                continue;
            }
            char size[32];
            snprintf(size, sizeof(size), "%u x %u", entry.width, entry.height);
            char16_t wide[32];
            unsigned n = 0;
            for (; size[n]; ++n)
                wide[n] = (char16_t)size[n];
            wide[n] = 0;
            CtlDropListAddItem(resolution, TextBuildCodedArgs(TEXT_FULL_SCREEN, {{TEXT_PARAM_STR1, wide}}), (int32_t)i);
        }
        FillScale();
        ShowCurrentMode();
        Accept();
        Arrange();
    }

    void Arrange() {
        uint32_t frame = ThisFrame();
        const uint32_t labels[] = {1, 2, 3, 7};
        float width = DlgOptWidest(frame, labels, 4) + LABEL_EXTRA;
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({8, 8, 8, 8});
        m_layout.AddFrame(DLG_OPT_GRAPHICS_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        for (const LabelRow& row : LABEL_ROWS)
            DlgOptAddLabelRow(&m_layout, row.label, row.control, width);
        m_layout.AddFrame(DLG_OPT_GRAPHICS_CHILD_DPI, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(4, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true)->SetMargins({0, 6, 0, 0});
        m_layout.BeginRow(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(5, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_CENTER, true);
        m_layout.AddFrame(DLG_OPT_GRAPHICS_CHILD_QUALITY, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_CENTER, true)
            ->SetMargins({6, 0, 6, 0});
        m_layout.AddFrame(6, Ui::CLayout::PLACE_RIGHT, Ui::CLayout::PLACE_CENTER, true);
        m_layout.End();
        m_layout.AddFrame(DLG_OPT_GRAPHICS_CHILD_ADVANCED, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)
            ->SetMargins({0, 8, 0, 0});
        m_layout.End();
    }

    void OnControl(const FrameNotification& n) {
        switch (n.childCode) {
        case DLG_OPT_GRAPHICS_CHILD_RESOLUTION:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT) {
                FillRefresh(SelectedEntry());
                ApplyAndConfirm();
            }
            break;
        case DLG_OPT_GRAPHICS_CHILD_REFRESH:
        case DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                ApplyAndConfirm();
            break;
        case DLG_OPT_GRAPHICS_CHILD_CONFIRM:
            if (n.code == DLG_MSG_NOTIFY_BTN6)
                Accept();
            else if (n.code == DLG_TIMEOUT_NOTIFY_EXPIRED)
                Revert();
            break;
        case DLG_OPT_GRAPHICS_CHILD_SCALE:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                ChooseScale();
            break;
        case DLG_OPT_GRAPHICS_CHILD_DPI:
            if (n.code == DLG_OPT_NOTIFY_CHECKED || n.code == DLG_OPT_NOTIFY_UNCHECKED) {
                bool on = n.code == DLG_OPT_NOTIFY_CHECKED;
                FrameSetDpiScaling(on, 0);
                PrefSetFlag(PREF_FLAG_DPI_SCALING, on);
            }
            break;
        case DLG_OPT_GRAPHICS_CHILD_QUALITY:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED && n.data <= 3) {
                DlgOptApplyQuality((int32_t)n.data);
                FrameSendMessage(FrameGetChild(ThisFrame(), DLG_OPT_GRAPHICS_CHILD_ADVANCED), DLG_OPT_ADVANCED_MSG_SHOW,
                                 0, 0);
            }
            break;
        case DLG_OPT_GRAPHICS_CHILD_ADVANCED:
            if (n.code == DLG_OPT_NOTIFY_CHANGED)
                ShowCurrentMode();
            break;
        default:
            break;
        }
    }

    bool OnPageMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_LAYOUT) {
            // Only a device mode that changed since it was last shown is shown again: refilling
            // the lists resizes them, which lays the page out again.
            if (DeviceSignature() != m_shownSignature) {
                ShowCurrentMode();
                if (!FrameGetChild(ThisFrame(), DLG_OPT_GRAPHICS_CHILD_CONFIRM))
                    Accept();
            }
        } else if (hdr.msgId == FRAME_MSG_ROOT_RESIZED) {
            SelectScale();
        }
        return false;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    const DlgOptModeEntry& SelectedEntry() const {
        int32_t index = DlgOptDropListSelectedData(Child(DLG_OPT_GRAPHICS_CHILD_RESOLUTION), 0);
        if (index < 0 || (size_t)index >= m_modes.entries.size())
            index = 0;
        return m_modes.entries[(size_t)index];
    }

    void FillRefresh(const DlgOptModeEntry& entry) {
        uint32_t list = Child(DLG_OPT_GRAPHICS_CHILD_REFRESH);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        for (uint32_t i = 0; i < entry.refreshCount; ++i) {
            uint32_t rate = m_modes.refresh[entry.firstRefresh + i];
            CtlDropListAddItem(list, rate ? TextBuildCodedArgs(TEXT_RATE, {{TEXT_PARAM_NUM1, rate}})
                                          : TextBuildCoded(TEXT_RATE_DEFAULT),
                               (int32_t)rate);
        }
        DlgOptDropListSelect(list, 0);
        FrameEnable(list, entry.mode == GR_MODE_FULL_SCREEN);
    }

    static std::vector<uint32_t> DeviceSignature() {
        if (!HasDevice())
            return {};
        std::vector<uint32_t> signature = {GrDeviceGetMode(nullptr)};
        if (signature[0] < GR_MODES)
            for (uint32_t metric : {DLG_OPT_METRIC_WINDOW_VARIANT, DLG_OPT_METRIC_WIDTH, DLG_OPT_METRIC_HEIGHT,
                                    DLG_OPT_METRIC_REFRESH, DLG_OPT_METRIC_MULTISAMPLE})
                signature.push_back(GrDeviceGetModeMetric(nullptr, signature[0], metric));
        return signature;
    }

    void ShowCurrentMode() {
        m_shownSignature = DeviceSignature();
        if (!HasDevice()) {
            DlgOptDropListSelect(Child(DLG_OPT_GRAPHICS_CHILD_RESOLUTION), 0);
            FillRefresh(m_modes.entries[0]);
            FillMultiSample();
            return;
        }
        uint32_t mode = GrDeviceGetMode(nullptr);
        if (mode >= GR_MODES)
            mode = GR_MODE_WINDOWED;
        uint32_t variant = GrDeviceGetModeMetric(nullptr, mode, DLG_OPT_METRIC_WINDOW_VARIANT);
        uint32_t width = GrDeviceGetModeMetric(nullptr, mode, DLG_OPT_METRIC_WIDTH);
        uint32_t height = GrDeviceGetModeMetric(nullptr, mode, DLG_OPT_METRIC_HEIGHT);
        int32_t index = DlgOptFindModeEntry(m_modes, mode, variant, width, height);
        if (index < 0) {
            LogWrite(LOG_TYPE_DEBUG,
                     "Current gr device mode (mode:%s, width:%u, height:%u) does not match any enumerated modes",
                     mode == GR_MODE_WINDOWED ? "windowed" : "screen", width, height);
            index = 0;
        }
        DlgOptDropListSelect(Child(DLG_OPT_GRAPHICS_CHILD_RESOLUTION), index);
        FillRefresh(m_modes.entries[(size_t)index]);
        uint32_t rate = GrDeviceGetModeMetric(nullptr, mode, DLG_OPT_METRIC_REFRESH);
        if (!DlgOptDropListSelectData(Child(DLG_OPT_GRAPHICS_CHILD_REFRESH), (int32_t)rate))
            DlgOptDropListSelect(Child(DLG_OPT_GRAPHICS_CHILD_REFRESH), 0);
        FillMultiSample();
        DlgOptSliderSet(Child(DLG_OPT_GRAPHICS_CHILD_QUALITY), DlgOptQualityPosition());
    }

    void FillMultiSample() {
        uint32_t list = Child(DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        if (!HasDevice()) {
            CtlDropListAddItem(list, TextBuildCoded(MULTI_SAMPLE_OPTIONS[0].textId), 0);
            DlgOptDropListSelect(list, 0);
            return;
        }
        uint32_t mode = GrDeviceGetMode(nullptr);
        bool restricted = GrDeviceGetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_NO_MULTISAMPLE) != 0 &&
                          mode == GR_MODE_FULL_SCREEN;
        int32_t values[6];
        unsigned count = DlgOptMultiSampleValues(GrDeviceGetMetric(nullptr, DLG_OPT_METRIC_CAPS),
                                                 PrefGetFlag(PREF_FLAG_POST_PROCESS), restricted, values);
        for (unsigned i = 0; i < count; ++i)
            CtlDropListAddItem(list, TextBuildCoded(MULTI_SAMPLE_OPTIONS[values[i]].textId), values[i]);
        uint32_t level = mode < GR_MODES ? GrDeviceGetModeMetric(nullptr, mode, DLG_OPT_METRIC_MULTISAMPLE) : 0;
        int32_t value = level >= 1 && level <= 4                        ? (int32_t)level + 1
                        : (PrefGetPostProcFlags() & POST_PROC_FXAA_BIT) ? 1
                                                                        : 0;
        if (!DlgOptDropListSelectData(list, value))
            DlgOptDropListSelect(list, 0);
    }

    // Writes the chosen display settings to the device: DLG_OPT_APPLY_* bits.
    uint32_t Apply() {
        if (!HasDevice())
            return DLG_OPT_APPLY_FAILED;
        const DlgOptModeEntry& entry = SelectedEntry();
        uint32_t result = 0;
        if (entry.mode == GR_MODE_WINDOWED) {
            if (GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, DLG_OPT_METRIC_WINDOW_VARIANT) != entry.variant) {
                GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, DLG_OPT_METRIC_WINDOW_VARIANT, entry.variant);
                PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, entry.variant);
            }
        } else {
            if (GrDeviceGetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_WIDTH) != entry.width ||
                GrDeviceGetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_HEIGHT) != entry.height) {
                GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_WIDTH, entry.width);
                GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_HEIGHT, entry.height);
                result |= DLG_OPT_APPLY_CONFIRM;
            }
            int32_t refreshIndex = CtlDropListGetSelection(Child(DLG_OPT_GRAPHICS_CHILD_REFRESH));
            if (refreshIndex < 0 || (uint32_t)refreshIndex >= entry.refreshCount)
                refreshIndex = 0;
            uint32_t rate = m_modes.refresh[entry.firstRefresh + (uint32_t)refreshIndex];
            if (GrDeviceGetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_REFRESH) != rate) {
                GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_REFRESH, rate);
                PrefSetValue(PREF_VALUE_REFRESH, rate);
                result |= DLG_OPT_APPLY_CONFIRM;
            }
        }
        if (GrDeviceGetMode(nullptr) != entry.mode) {
            GrDeviceSetMode(nullptr, entry.mode);
            if (entry.mode == GR_MODE_WINDOWED)
                PrefSetFlag(PREF_FLAG_WINDOWED, true);
            else
                result |= DLG_OPT_APPLY_CONFIRM;
        }
        int32_t value = DlgOptDropListSelectedData(Child(DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE), 0);
        uint32_t level = value >= 2 && value <= 5 ? (uint32_t)value - 1 : 0;
        if (GrDeviceGetModeMetric(nullptr, entry.mode, DLG_OPT_METRIC_MULTISAMPLE) != level) {
            GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, DLG_OPT_METRIC_MULTISAMPLE, level);
            if (!GrDeviceGetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_NO_MULTISAMPLE))
                GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_MULTISAMPLE, level);
            PrefSetEnum(PREF_ENUM_MULTI_SAMPLE, (int32_t)level);
        }
        if (!GrDeviceValidate(nullptr))
            return result | DLG_OPT_APPLY_FAILED;
        uint32_t before = PrefGetPostProcFlags();
        PrefSetFlag(PREF_FLAG_POST_PROC_FXAA, value == 1);
        if (PrefGetPostProcFlags() != before)
            RestartPostProcessing(PrefGetFlag(PREF_FLAG_POST_PROCESS));
        return result;
    }

    void ApplyAndConfirm() {
        uint32_t result = Apply();
        uint32_t frame = ThisFrame();
        if (result & DLG_OPT_APPLY_FAILED) {
            Revert();
            if (!FrameGetChild(frame, DLG_OPT_GRAPHICS_CHILD_FAILED)) {
                uint32_t box = FrameCreate(frame, FAILED_STYLE, DLG_OPT_GRAPHICS_CHILD_FAILED, DlgMsgProc,
                                           (uintptr_t)TextBuildCoded(TEXT_CANNOT_USE), nullptr);
                FrameSubclass(box, UiCtlDlgProc, 0);
                FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(TEXT_OK), 0);
            }
        } else if (result & DLG_OPT_APPLY_CONFIRM) {
            if (uint32_t old = FrameGetChild(frame, DLG_OPT_GRAPHICS_CHILD_CONFIRM))
                FrameDestroy(old);
            uint32_t box = FrameCreate(frame, 0, DLG_OPT_GRAPHICS_CHILD_CONFIRM, DlgTimeoutProc,
                                       (uintptr_t)TextBuildCoded(TEXT_CONFIRM), nullptr);
            FrameSubclass(box, UiCtlDlgProc, 0);
            FrameSendMessage(box, DLG_MSG_MSG_SET_BTN4_TEXT, (uintptr_t)TextBuildCoded(TEXT_REVERT), 0);
            FrameSendMessage(box, DLG_MSG_MSG_SET_BTN6_TEXT, (uintptr_t)TextBuildCoded(TEXT_KEEP), 0);
            FrameSetTimer(box, DLG_OPT_CONFIRM_SECONDS, 0);
        } else {
            Accept();
        }
    }

    // The three lists' selections become what a revert returns to. The anti-aliasing list is
    // kept too, so that a revert restores it instead of turning anti-aliasing off.
    void Accept() {
        for (uint32_t code : {DLG_OPT_GRAPHICS_CHILD_RESOLUTION, DLG_OPT_GRAPHICS_CHILD_REFRESH,
                              DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE}) {
            uint32_t list = Child(code);
            int32_t index = std::max(CtlDropListGetSelection(list), 0);
            FrameSetUserData(list, (uintptr_t)index);
        }
    }

    void Revert() {
        uint32_t resolution = Child(DLG_OPT_GRAPHICS_CHILD_RESOLUTION);
        DlgOptDropListSelect(resolution, (int32_t)FrameGetUserData(resolution));
        FillRefresh(SelectedEntry());
        uint32_t refresh = Child(DLG_OPT_GRAPHICS_CHILD_REFRESH);
        DlgOptDropListSelect(refresh, (int32_t)FrameGetUserData(refresh));
        uint32_t multiSample = Child(DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE);
        DlgOptDropListSelect(multiSample, (int32_t)FrameGetUserData(multiSample));
        if (HasDevice() && (Apply() & DLG_OPT_APPLY_FAILED)) {
            UiShowAlert(ConstTxtEmbGet(TXT_EMB_CANNOT_RESTORE), 0);
            EventQuit();
        }
    }

    static bool ScaleListEnabled() {
        if (!HasDevice())
            return false;
        uint32_t mode = GrDeviceGetMode(nullptr);
        return GrDeviceGetModeMetric(nullptr, mode, DLG_OPT_METRIC_WIDTH) > 800 &&
               GrDeviceGetModeMetric(nullptr, mode, DLG_OPT_METRIC_HEIGHT) > 600 && !FrameIsInterfaceSizeAuto();
    }

    void FillScale() {
        uint32_t list = Child(DLG_OPT_GRAPHICS_CHILD_SCALE);
        bool largest = !GcPlatformIsSteamDeck() && FeatureIsEnabled(FEATURE_LARGEST_FONTS);
        DlgOptDropListFill(list, SCALE_ITEMS, largest ? 6 : 4);
        SelectScale();
    }

    void SelectScale() {
        uint32_t list = Child(DLG_OPT_GRAPHICS_CHILD_SCALE);
        bool enabled = ScaleListEnabled();
        FrameEnable(list, enabled);
        if (!enabled || !DlgOptDropListSelectData(list, FrameGetInterfaceSize()))
            DlgOptDropListSelect(list, 0);
    }

    void ChooseScale() {
        int32_t size = DlgOptDropListSelectedData(Child(DLG_OPT_GRAPHICS_CHILD_SCALE), -1);
        FrameSetInterfaceSize(size);
        if (GcPlatformIsSteamDeck())
            PrefSetValue(PREF_VALUE_MOBILE_UI_SCALE, (uint32_t)size);
        else
            PrefSetEnum(PREF_ENUM_UI_SCALE, size);
    }

    DlgOptModeList m_modes;
    std::vector<uint32_t> m_shownSignature;
};

}  // namespace

void IDlgOptGraphicsSetEnumMode(DlgOptEnumModeFunc enumMode, void* user) {
    s_enumMode = enumMode ? enumMode : EnumDeviceMode;
    s_enumModeUser = user;
}

void DlgOptBuildModeList(DlgOptEnumModeFunc enumMode, void* user, DlgOptModeList* out) {
    out->entries.clear();
    out->refresh.clear();
    for (uint32_t variant = 0; variant < DLG_OPT_WINDOW_VARIANTS; ++variant) {
        out->entries.push_back({GR_MODE_WINDOWED, variant, 0, 0, (uint32_t)out->refresh.size(), 1});
        out->refresh.push_back(0);
    }
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> sizes;
    uint32_t width, height, bits, rate;
    for (uint32_t index = 0; enumMode(user, index, &width, &height, &bits, &rate); ++index) {
        // A driver that never stops answering would hold the page forever.
        if (index >= DLG_OPT_MAX_DISPLAY_MODES) {
            LogWrite(LOG_TYPE_ERROR, "Display modes: more than %u enumerated; the rest are ignored",
                     DLG_OPT_MAX_DISPLAY_MODES);
            break;
        }
        if (bits >= MIN_BITS && width >= MIN_WIDTH && height >= MIN_HEIGHT)
            sizes[{width, height}].push_back(rate);
    }
    // The map's order is by width, then height: the order the list shows.
    for (auto& [size, rates] : sizes) {
        std::sort(rates.begin(), rates.end());
        out->entries.push_back(
            {GR_MODE_FULL_SCREEN, 0, size.first, size.second, (uint32_t)out->refresh.size(), (uint32_t)rates.size()});
        out->refresh.insert(out->refresh.end(), rates.begin(), rates.end());
    }
}

int32_t DlgOptFindModeEntry(const DlgOptModeList& list, uint32_t mode, uint32_t variant, uint32_t width,
                            uint32_t height) {
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const DlgOptModeEntry& entry = list.entries[i];
        if (entry.mode != mode)
            continue;
        if (mode == GR_MODE_WINDOWED ? entry.variant == variant : entry.width == width && entry.height == height)
            return (int32_t)i;
    }
    return -1;
}

unsigned DlgOptMultiSampleValues(uint32_t caps, bool postProcess, bool restricted, int32_t out[6]) {
    unsigned count = 0;
    for (const MultiSampleOption& option : MULTI_SAMPLE_OPTIONS) {
        if (option.capsBit && !(caps & option.capsBit))
            continue;
        if (option.value == 1 && !postProcess)
            continue;
        if (option.value >= 2 && restricted)
            continue;
        out[count++] = option.value;
    }
    return count;
}

void DlgOptApplyQuality(int32_t level) {
    const DlgOptQualityRow& row = DLG_OPT_QUALITY_ROWS[std::clamp(level, 0, 3)];
    MapSetPref(MAP_PREF_TEX_QUALITY, row.terrain);
    PrefSetEnum(PREF_ENUM_TERRAIN_QUALITY, row.terrain);
    MapSetPref(MAP_PREF_REFLECTIONS, row.reflections);
    PrefSetEnum(PREF_ENUM_REFLECTIONS, row.reflections);
    SetBothModes(DLG_OPT_METRIC_SHADER_QUALITY, row.shaderQuality);
    PrefSetEnum(PREF_ENUM_SHADER_QUALITY, (int32_t)row.shaderQuality);
    SetBothModes(DLG_OPT_METRIC_FORCED_FILTERING, row.forcedFiltering);
    PrefSetValue(PREF_VALUE_TEX_FILTER_MODE, row.forcedFiltering);
    AvPrefsSet(AV_PREF_SHADOW_QUALITY, row.shadows);
    PrefSetEnum(PREF_ENUM_SHADOW_QUALITY, (int32_t)row.shadows);
    SetBothModes(DLG_OPT_METRIC_TEXTURE_LOD, row.textureLod);
    PrefSetValue(PREF_VALUE_TEXTURE_LOD, row.textureLod);
    PrefSetFlag(PREF_FLAG_POST_PROCESS, row.postProcess);
    RestartPostProcessing(row.postProcess);
    PrefSetFlag(PREF_FLAG_PLAYER_RESOLUTION, row.playerResolution);
}

int32_t DlgOptQualityPosition() {
    int terrain = MapGetPref(MAP_PREF_TEX_QUALITY);
    int32_t position = terrain <= 1 ? 0 : terrain == 2 ? 1 : 2;
    if (terrain <= 2 && PostProcIsInitialized())
        position = 2;
    if (MapGetPref(MAP_PREF_REFLECTIONS) == 3 && AvPrefsGet(AV_PREF_SHADOW_QUALITY) == 4)
        position = 3;
    return position;
}

uint32_t DlgOptGraphicsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CGraphics>(hdr, wparam, lparam);
}
