#include "Client/Ui/Dialog/DlgOptGeneral.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Client/Lang/Lang.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Client/Ui/Game/GmApi.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <algorithm>
#include <string>

const DlgOptCheckRow DLG_OPT_GENERAL_CHECKS[] = {
    {7, u"CheckHideAccountName", 79621, 107, false},
    {8, u"CheckCompassLock", 78871, 92, false},
    {9, u"CheckMouseDisableAction", 1392, 21, true},
    {10, u"CheckMouseDisableWalk", 1393, 23, true},
    {11, u"CheckMouseInvertVertical", 1394, 22, false},
    {12, u"CheckShowKoreanRatings", 73953, 18, false},
    {13, u"CheckSkillDescriptionUseConciseText", 76863, 50, false},
    {14, u"CheckIgnoreNonFriendWhispers", 100269, 85, false},
    {15, u"CheckChatTimestamps", 100271, 86, false},
    {16, u"CheckSkillEffectDisableTip", 55297, 51, false},
    {17, u"CheckSkillHotkeyDisableTip", 55110, 52, false},
    {18, u"CheckInventoryCollapseBags", 100286, 87, false},
    {19, u"CheckInventoryShowRarity", 100287, 88, false},
    {20, u"CheckNameplatesShowOther", 1476, 89, false},
    {21, u"CheckNameplatesShowTargets", 1478, 90, false},
    {22, u"CheckTargetEnableAutoForCombat", 73529, 57, false},
    {23, u"CheckTargetEnableAutoForNonCombat", 73530, 58, false},
    {24, u"CheckTargetHighlight", 1405, 59, false},
    {25, u"CheckTargetTagDistanceFadeEnable", 78225, 60, true},
    {26, u"CheckWalkDoubleTap", 1415, 66, false},
    {27, u"CheckWindowDisableClose", 55111, 69, false},
    {28, u"CheckFloaterSkillShowText", 56289, 17, false},
    {29, u"CheckDialogPinning", 79622, 103, false},
    {30, u"CheckStartMenuDragging", 79623, 105, false},
};
const unsigned DLG_OPT_GENERAL_CHECK_COUNT = sizeof(DLG_OPT_GENERAL_CHECKS) / sizeof(DLG_OPT_GENERAL_CHECKS[0]);

namespace {

constexpr uint32_t FIRST_NON_CONTROL = DLG_OPT_GENERAL_CHILD_HEADER;
constexpr uint32_t TEXT_HEADER = 38702;
constexpr int32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t HOME_REGION_KOREA = 1;
constexpr uint32_t TEXT_AUDIO_SAME = 56291;
constexpr uint32_t TEXT_AUDIO_ONLY_WRAP = 2573;
constexpr uint32_t TEXT_NAME_WITH_NATIVE = 71289;
constexpr uint32_t TEXT_REFUSED_AUDIO_ONLY = 1382;
constexpr uint32_t TEXT_REFUSED_STORE = 40930;
constexpr float LABEL_EXTRA = 10;
constexpr float END_SPACE = 16;

enum : unsigned {
    PREF_CLOCK_MODE = 39,
    PREF_PREGAME_SCENE = 43,
    PREF_FLOATER_SCALE = 7,
    PREF_CAMERA_FOV = 35,
    PREF_CAMERA_ROTATE = 36,
    PREF_AUDIO_MATCH_TEXT = 19,
};

const DlgOptItem FILTER_ITEMS[] = {{1379, 0}, {1380, 1}, {1381, 2}};
const DlgOptItem CLOCK_ITEMS[] = {{78874, 0}, {78875, 1}, {78876, 2}};
const DlgOptItem SCENE_ITEMS[] = {{91, 0}, {92, 1}, {51763, 2}, {57877, 3}};

struct LabelRow {
    uint32_t label;
    const char16_t* name;
    uint32_t textId;
    uint32_t control;
};
const LabelRow LABEL_ROWS[] = {
    {0, u"LanguagesText", 1377, DLG_OPT_GENERAL_CHILD_LANGUAGE},
    {1, u"LanguagesAudioText", 56290, DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO},
    {2, u"FilterText", 1378, DLG_OPT_GENERAL_CHILD_FILTER},
    {3, u"ClockText", 78873, DLG_OPT_GENERAL_CHILD_CLOCK},
    {5, u"PregameSceneText", 79794, DLG_OPT_GENERAL_CHILD_SCENE},
    {31, u"FloaterScaleLabel", 31686, DLG_OPT_GENERAL_CHILD_FLOATER},
    {32, u"CameraFovLabel", 100272, DLG_OPT_GENERAL_CHILD_FOV},
    {33, u"CameraRotateLabel", 100273, DLG_OPT_GENERAL_CHILD_ROTATE},
};

const uint32_t CHECK_ROWS[][2] = {{7, 0},   {8, 10},  {11, 26}, {9, 24},  {27, 17}, {16, 28}, {22, 23},
                                  {25, 13}, {14, 15}, {18, 19}, {20, 21}, {12, 29}, {30, 0}};

const DlgOptCheckRow* FindCheck(uint32_t child) {
    for (unsigned i = 0; i < DLG_OPT_GENERAL_CHECK_COUNT; ++i)
        if (DLG_OPT_GENERAL_CHECKS[i].child == child)
            return &DLG_OPT_GENERAL_CHECKS[i];
    return nullptr;
}

class CGeneral : public CDlgOptPage<CGeneral> {
public:
    CGeneral() : CDlgOptPage(FIRST_NON_CONTROL) {}

    void OnCreate(uintptr_t createParam) {
        uint32_t frame = ThisFrame();
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        DlgOptText(frame, DLG_OPT_GENERAL_CHILD_HEADER, TEXT_HEADER, u"HeaderText", 0, HEADER_TEXT_STYLE);
        bool korea = NetGameClientGetHomeRegion() == HOME_REGION_KOREA;
        for (unsigned i = 0; i < DLG_OPT_GENERAL_CHECK_COUNT; ++i) {
            const DlgOptCheckRow& row = DLG_OPT_GENERAL_CHECKS[i];
            if (row.child == DLG_OPT_GENERAL_CHILD_KOREAN_RATINGS && !korea)
                continue;
            DlgOptCheck(frame, row.child, row.textId, row.name, PrefGetFlag(row.flag) != row.inverted);
        }
        for (const LabelRow& row : LABEL_ROWS)
            DlgOptText(frame, row.label, row.textId, row.name);

        uint32_t language = DlgOptDropList(frame, DLG_OPT_GENERAL_CHILD_LANGUAGE, u"LanguagesDropList");
        uint32_t audio = DlgOptDropList(frame, DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO, u"LanguagesAudioDropList");
        FrameEnable(language, false);
        FrameEnable(audio, false);

        uint32_t filter = DlgOptDropList(frame, DLG_OPT_GENERAL_CHILD_FILTER, u"FilterDropList");
        DlgOptDropListFill(filter, FILTER_ITEMS, 3);
        DlgOptDropListSelect(filter, (int32_t)std::min(PrefGetChatFilterLevel(), 2u));
        uint32_t region = NetGameClientGetHomeRegion();
        if (createParam || region == 5 || region == 6)
            FrameEnable(filter, false);

        uint32_t clock = DlgOptDropList(frame, DLG_OPT_GENERAL_CHILD_CLOCK, u"ClockDropList");
        DlgOptDropListFill(clock, CLOCK_ITEMS, 3);
        DlgOptDropListSelect(clock, (int32_t)std::min(PrefGetValue(PREF_CLOCK_MODE), 2u));
        uint32_t scene = DlgOptDropList(frame, DLG_OPT_GENERAL_CHILD_SCENE, u"PregameSceneDropList");
        DlgOptDropListFill(scene, SCENE_ITEMS, 4);
        DlgOptDropListSelect(scene, (int32_t)std::min(PrefGetValue(PREF_PREGAME_SCENE), 3u));

        DlgOptSlider(frame, DLG_OPT_GENERAL_CHILD_FLOATER, u"FloaterScaleSlider", 0, 100,
                     (int32_t)PrefGetValue(PREF_FLOATER_SCALE));
        DlgOptSlider(frame, DLG_OPT_GENERAL_CHILD_FOV, u"CameraFovSlider", 50, 100,
                     (int32_t)PrefGetValue(PREF_CAMERA_FOV));
        DlgOptSlider(frame, DLG_OPT_GENERAL_CHILD_ROTATE, u"CameraRotateSlider", 25, 175,
                     (int32_t)PrefGetValue(PREF_CAMERA_ROTATE));

        // Each language's name in that language itself.
        uint32_t previous = TextGetLanguage();
        for (int32_t n = (int32_t)DLG_OPT_NATIVE_LANGUAGES - 1; n >= 0; --n) {
            TextSetLanguage((uint32_t)n);
            FrameDecodeText(frame, TextBuildCoded(LangGetNameId((uint32_t)n)), n);
        }
        TextSetLanguage(previous);
        Arrange();
    }

    void Arrange() {
        uint32_t frame = ThisFrame();
        uint32_t labels[sizeof(LABEL_ROWS) / sizeof(LABEL_ROWS[0])];
        for (unsigned i = 0; i < sizeof(LABEL_ROWS) / sizeof(LABEL_ROWS[0]); ++i)
            labels[i] = LABEL_ROWS[i].label;
        float labelWidth = DlgOptWidest(frame, labels, sizeof(labels) / sizeof(labels[0])) + LABEL_EXTRA;
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({8, 8, 8, 0});
        m_layout.AddFrame(DLG_OPT_GENERAL_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        for (const LabelRow& row : LABEL_ROWS)
            DlgOptAddLabelRow(&m_layout, row.label, row.control, labelWidth);
        for (const auto& pair : CHECK_ROWS) {
            uint32_t codes[2];
            unsigned count = 0;
            for (uint32_t code : pair)
                if (code && FrameGetChild(frame, code))
                    codes[count++] = code;
            if (count)
                DlgOptAddCheckRow(&m_layout, codes, count);
        }
        m_layout.AddSpace(END_SPACE, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.End();
    }

    void OnControl(const FrameNotification& n) {
        if (const DlgOptCheckRow* row = FindCheck(n.childCode)) {
            if (n.code == DLG_OPT_NOTIFY_CHECKED || n.code == DLG_OPT_NOTIFY_UNCHECKED)
                PrefSetFlag(row->flag, (n.code == DLG_OPT_NOTIFY_CHECKED) != row->inverted);
            return;
        }
        switch (n.childCode) {
        case DLG_OPT_GENERAL_CHILD_CLOCK:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                PrefSetValue(PREF_CLOCK_MODE, (uint32_t)n.data);
            break;
        case DLG_OPT_GENERAL_CHILD_SCENE:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                PrefSetValue(PREF_PREGAME_SCENE, (uint32_t)n.data);
            break;
        case DLG_OPT_GENERAL_CHILD_FILTER:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT && n.data <= 2) {
                unsigned level = (unsigned)n.data;
                PrefSetChatFilterLevel(level);
                FrameBroadcastMessage(UI_MSG_PREF_RECORD_CHANGED, (uintptr_t)&level, 0);
            }
            break;
        case DLG_OPT_GENERAL_CHILD_FLOATER:
            if (n.code == CTL_SLIDER_NOTIFY_RELEASED)
                PrefSetValue(PREF_FLOATER_SCALE, (uint32_t)n.data);
            break;
        case DLG_OPT_GENERAL_CHILD_FOV:
            if (n.code == CTL_SLIDER_NOTIFY_RELEASED) {
                PrefSetValue(PREF_CAMERA_FOV, (uint32_t)n.data);
                GmApiSetCameraFov((float)(int32_t)n.data);
            }
            break;
        case DLG_OPT_GENERAL_CHILD_ROTATE:
            if (n.code == CTL_SLIDER_NOTIFY_RELEASED) {
                PrefSetValue(PREF_CAMERA_ROTATE, (uint32_t)n.data);
                GmApiSetCameraRotationSpeed((float)(int32_t)n.data / 100.0f);
            }
            break;
        case DLG_OPT_GENERAL_CHILD_LANGUAGE:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                ChooseTextLanguage();
            break;
        case DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                ChooseAudioLanguage();
            break;
        default:
            break;
        }
    }

    bool OnPageMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_TEXT_DECODED)
            OnDecoded(*(const FrameTextDecoded*)wparam);
        return false;
    }

    bool NativeNamesKnown() const {
        for (const std::u16string& name : m_native)
            if (name.empty())
                return false;
        return true;
    }

private:
    void OnDecoded(const FrameTextDecoded& decoded) {
        // Other texts of the page decode too; only the native names carry these indices.
        if (decoded.index < 0 || decoded.index >= (int32_t)DLG_OPT_NATIVE_LANGUAGES || !decoded.text)
            return;
        m_native[decoded.index] = decoded.text;
        if (!NativeNamesKnown())
            return;
        uint32_t frame = ThisFrame();
        FrameEnable(FrameGetChild(frame, DLG_OPT_GENERAL_CHILD_LANGUAGE), true);
        FrameEnable(FrameGetChild(frame, DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO), true);
        FillTextList();
        FillAudioList();
    }

    const char16_t* DisplayName(int32_t language, TArray<char16_t>* out) const {
        TextBufferSet(out, LangGetNameId((uint32_t)language));
        if (language == UI_LANGUAGE_AUDIO_ONLY) {
            std::u16string name(out->Ptr());
            TextBufferSetArgs(out, TEXT_AUDIO_ONLY_WRAP, {{TEXT_PARAM_CODED1, name.c_str()}});
        }
        if (language != UiLanguageGet(LANGUAGE_USE_TEXT) && language >= 0 &&
            language < (int32_t)DLG_OPT_NATIVE_LANGUAGES && !m_native[language].empty()) {
            std::u16string name(out->Ptr());
            TextBufferSetArgs(out, TEXT_NAME_WITH_NATIVE,
                              {{TEXT_PARAM_CODED1, name.c_str()}, {TEXT_PARAM_STR1, m_native[language].c_str()}});
        }
        return out->Ptr();
    }

    void FillTextList() {
        uint32_t list = FrameGetChild(ThisFrame(), DLG_OPT_GENERAL_CHILD_LANGUAGE);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        TArray<char16_t> name;
        for (unsigned i = 0; i < LangCount(); ++i) {
            int32_t language = (int32_t)LangEnumLookup(i);
            if (language == UI_LANGUAGE_AUDIO_ONLY || !UiLanguageCheck(language, LANGUAGE_USE_TEXT, nullptr))
                continue;
            CtlDropListAddItem(list, DisplayName(language, &name), language);
        }
        DlgOptDropListSelectData(list, UiLanguageGet(LANGUAGE_USE_TEXT));
    }

    void FillAudioList() {
        uint32_t list = FrameGetChild(ThisFrame(), DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        CtlDropListAddItem(list, TextBuildCoded(TEXT_AUDIO_SAME), DLG_OPT_AUDIO_SAME_AS_TEXT);
        TArray<char16_t> name;
        for (unsigned i = 0; i < LangCount(); ++i) {
            int32_t language = (int32_t)LangEnumLookup(i);
            if (language == UI_LANGUAGE_AUDIO_ONLY || !LangIsSupported((uint32_t)language) ||
                !UiLanguageCheck(language, LANGUAGE_USE_AUDIO, nullptr))
                continue;
            CtlDropListAddItem(list, DisplayName(language, &name), language);
        }
        if (PrefGetFlag(PREF_AUDIO_MATCH_TEXT))
            DlgOptDropListSelect(list, 0);
        else
            DlgOptDropListSelectData(list, UiLanguageGet(LANGUAGE_USE_AUDIO));
    }

    void ChooseTextLanguage() {
        uint32_t list = FrameGetChild(ThisFrame(), DLG_OPT_GENERAL_CHILD_LANGUAGE);
        int32_t current = UiLanguageGet(LANGUAGE_USE_TEXT);
        int32_t chosen = DlgOptDropListSelectedData(list, current);
        if (chosen == current)
            return;
        uint32_t reason = 0;
        if (UiLanguageTrySet(chosen, LANGUAGE_USE_TEXT, &reason)) {
            if (PrefGetFlag(PREF_AUDIO_MATCH_TEXT))
                UiLanguageTrySet(chosen, LANGUAGE_USE_AUDIO, nullptr);
            return;
        }
        DlgOptDropListSelectData(list, current);
        DlgOptReportLanguageRefusal(reason, chosen);
    }

    void ChooseAudioLanguage() {
        uint32_t list = FrameGetChild(ThisFrame(), DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO);
        int32_t chosen = DlgOptDropListSelectedData(list, DLG_OPT_AUDIO_SAME_AS_TEXT);
        bool same = chosen == DLG_OPT_AUDIO_SAME_AS_TEXT;
        bool wasSame = PrefGetFlag(PREF_AUDIO_MATCH_TEXT);
        if (wasSame && same)
            return;
        PrefSetFlag(PREF_AUDIO_MATCH_TEXT, same);
        int32_t target = same ? UiLanguageGet(LANGUAGE_USE_TEXT) : chosen;
        if (target == UiLanguageGet(LANGUAGE_USE_AUDIO))
            return;
        uint32_t reason = 0;
        if (UiLanguageTrySet(target, LANGUAGE_USE_AUDIO, &reason))
            return;
        if (wasSame) {
            PrefSetFlag(PREF_AUDIO_MATCH_TEXT, true);
            DlgOptDropListSelect(list, 0);
        } else {
            DlgOptDropListSelectData(list, UiLanguageGet(LANGUAGE_USE_AUDIO));
        }
        DlgOptReportLanguageRefusal(reason, target);
    }

    std::u16string m_native[DLG_OPT_NATIVE_LANGUAGES];
};

}  // namespace

uint32_t DlgOptGeneralProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CGeneral>(hdr, wparam, lparam);
}

uint32_t DlgOptReportLanguageRefusal(uint32_t reason, int32_t language) {
    uint32_t textId = reason == UI_LANGUAGE_REFUSED_AUDIO_ONLY ? TEXT_REFUSED_AUDIO_ONLY
                      : reason == UI_LANGUAGE_REFUSED_STORE    ? TEXT_REFUSED_STORE
                                                               : 0;
    if (!textId)
        return 0;
    TArray<char16_t> name;
    TextBufferSet(&name, LangGetNameId((uint32_t)std::max(language, 0)));
    std::u16string coded(name.Ptr());
    TArray<char16_t> text;
    TextBufferSetArgs(&text, textId, {{TEXT_PARAM_CODED1, coded.c_str()}});
    return UiErrorCreate(0, 0, text.Ptr(), false, false);
}
