#include "Client/Ui/Dialog/DlgDevSound.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"

#include <stdio.h>

const DlgDevSoundRange DLG_DEV_SOUND_RANGES[DLG_DEV_SOUND_VALUES] = {
    {150, 0, 300}, {30, 0, 100}, {400, 1, 1000}, {40, 1, 500}};

namespace {

constexpr uint32_t CLASS_STYLE = 0x20;
constexpr uint32_t FIRST_LABEL_STYLE = 0x120000;
constexpr uint32_t LABEL_STYLE = 0x20000;
constexpr float LABEL_WIDTH = 70;
constexpr float VALUE_WIDTH = 60;
constexpr float DEFAULT_DISTANCE_SCALE = 12;
const char16_t* const LABELS[DLG_DEV_SOUND_VALUES] = {u"FallOff", u"MinDist", u"MaxDist", u"DefDist"};

int32_t s_values[DLG_DEV_SOUND_VALUES] = {150, 30, 400, 40};
unsigned s_instance;

void SetText(uint32_t frame, const char* text) {
    char16_t wide[64];
    unsigned i = 0;
    for (; text[i] && i < 63; ++i)
        wide[i] = (char16_t)(unsigned char)text[i];
    wide[i] = 0;
    CtlTextSetText(frame, wide);
}

void ApplyRolloff() {
    SndSetRolloff((float)s_values[DLG_DEV_SOUND_FALL_OFF] / 100.0f, (float)s_values[DLG_DEV_SOUND_MIN_DIST] / 100.0f,
                  (float)s_values[DLG_DEV_SOUND_MAX_DIST] / 100.0f,
                  (float)s_values[DLG_DEV_SOUND_DEF_DIST] * DEFAULT_DISTANCE_SCALE);
}

class CDevSound : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) {
        *create.style |= CLASS_STYLE;
        *create.baseProc = UiCtlPanelProc;
    }

    CDevSound() { ++s_instance; }
    ~CDevSound() {
        if (!s_instance--)
            AssertFail("s_instance", ASSERT_FILE, __LINE__);
    }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameSetTitle(frame, TextBuildCodedArgs(8, {{TEXT_PARAM_STR1, u"DlgDevSound"}}));
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({8, 8, 8, 8});
        for (unsigned value = 0; value < DLG_DEV_SOUND_VALUES; ++value) {
            uint32_t label = FrameCreate(frame, value ? LABEL_STYLE : FIRST_LABEL_STYLE, 3 * value, CtlTextProc, 0,
                                         LABELS[value]);
            CtlTextSetText(label, LABELS[value]);
            const DlgDevSoundRange& range = DLG_DEV_SOUND_RANGES[value];
            DlgOptSlider(frame, DlgDevSoundSlider(value), nullptr, range.min, range.max, s_values[value]);
            FrameCreate(frame, LABEL_STYLE, 3 * value + 2, CtlTextProc, 0, nullptr);
            ShowValue(value);
            m_layout.BeginRow(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({0, 2, 0, 2});
            m_layout.AddFrame(3 * value, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_CENTER, true)
                ->SetDims({LABEL_WIDTH, 0}, Ui::CLayout::DIMS_EXACT);
            m_layout.AddFrame(DlgDevSoundSlider(value), Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_CENTER, true);
            m_layout.AddFrame(3 * value + 2, Ui::CLayout::PLACE_RIGHT, Ui::CLayout::PLACE_CENTER, true)
                ->SetDims({VALUE_WIDTH, 0}, Ui::CLayout::DIMS_EXACT);
            m_layout.End();
        }
        FrameCreate(frame, LABEL_STYLE, DLG_DEV_SOUND_CHILD_DEF_MIN, CtlTextProc, 0, nullptr);
        FrameCreate(frame, LABEL_STYLE, DLG_DEV_SOUND_CHILD_DEF_MAX, CtlTextProc, 0, nullptr);
        m_layout.AddFrame(DLG_DEV_SOUND_CHILD_DEF_MIN, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_DEV_SOUND_CHILD_DEF_MAX, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.End();
        ShowDerived();
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.code != CTL_SLIDER_NOTIFY_CHANGED || n.childCode % 3 != 1 || n.childCode / 3 >= DLG_DEV_SOUND_VALUES)
            return;
        unsigned value = n.childCode / 3;
        s_values[value] = (int32_t)n.data;
        ShowValue(value);
        if (value != DLG_DEV_SOUND_FALL_OFF)
            ShowDerived();
        ApplyRolloff();
    }

private:
    void ShowValue(unsigned value) {
        char text[32];
        DlgDevSoundValueText(value, s_values[value], text, sizeof(text));
        SetText(FrameGetChild(ThisFrame(), 3 * value + 2), text);
    }

    void ShowDerived() {
        char text[64];
        DlgDevSoundDerivedText(false, text, sizeof(text));
        SetText(FrameGetChild(ThisFrame(), DLG_DEV_SOUND_CHILD_DEF_MIN), text);
        DlgDevSoundDerivedText(true, text, sizeof(text));
        SetText(FrameGetChild(ThisFrame(), DLG_DEV_SOUND_CHILD_DEF_MAX), text);
    }
};

}  // namespace

int32_t DlgDevSoundGetValue(unsigned value) {
    ASSERT(value < DLG_DEV_SOUND_VALUES);
    return s_values[value];
}

void DlgDevSoundValueText(unsigned value, int32_t v, char* out, unsigned bytes) {
    switch (value) {
    case DLG_DEV_SOUND_FALL_OFF:
        snprintf(out, bytes, "%.2f", (double)v / 100.0);
        break;
    case DLG_DEV_SOUND_DEF_DIST:
        snprintf(out, bytes, "%u'", (unsigned)v);
        break;
    default:
        snprintf(out, bytes, "%u%%", (unsigned)v);
        break;
    }
}

void DlgDevSoundDerivedText(bool maximum, char* out, unsigned bytes) {
    int32_t factor = s_values[maximum ? DLG_DEV_SOUND_MAX_DIST : DLG_DEV_SOUND_MIN_DIST];
    double distance = (double)s_values[DLG_DEV_SOUND_DEF_DIST] * factor / 100.0;
    snprintf(out, bytes, maximum ? "DefMaxDist: %.2f'" : "DefMinDist: %.2f'", distance);
}

uint32_t DlgDevSoundProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CDevSound>(hdr, wparam, lparam);
}

void IDlgDevSoundReset() {
    for (unsigned value = 0; value < DLG_DEV_SOUND_VALUES; ++value)
        s_values[value] = DLG_DEV_SOUND_RANGES[value].initial;
}
