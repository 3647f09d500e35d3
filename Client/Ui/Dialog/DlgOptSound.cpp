#include "Client/Ui/Dialog/DlgOptSound.h"

#include "Base/Rtl/Handle.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Client/Ui/UiArt.h"
#include "Client/Ui/UiTip.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Sound/Artistry/SndArtistry.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"

#include <string>

const DlgOptSoundVolume DLG_OPT_SOUND_VOLUMES[5] = {
    {DLG_OPT_SOUND_CHILD_MUSIC, 3, 26},      {DLG_OPT_SOUND_CHILD_BACKGROUND, 0, 23},
    {DLG_OPT_SOUND_CHILD_EFFECTS, 1, 25},    {DLG_OPT_SOUND_CHILD_DIALOG, 4, 24},
    {DLG_OPT_SOUND_CHILD_INTERFACE, 2, 27},
};

namespace {

constexpr uint32_t FIRST_NON_CONTROL = 23;
constexpr int32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t BUTTON_STYLE = 0x440000;
constexpr uint32_t TEXT_SPEAKERS = 83470;

// Label child, its text, its frame name.
struct Row {
    uint32_t label;
    uint32_t textId;
    const char16_t* name;
};
const Row ROWS[] = {{1, 78870, u"TxtMaster"},     {3, 1413, u"TxtMusic"},      {5, 1411, u"TxtBackground"},
                    {7, 1412, u"TxtEffects"},     {9, 38705, u"TxtDialog"},    {11, 38706, u"TxtInterface"},
                    {16, 50542, u"TxtChannels"}};

HFrameImageList s_pluginImages;
unsigned s_pages;

int32_t Percent(float volume) {
    return (int32_t)(volume * 100.0f);
}

class CSoundPage : public CDlgOptPage<CSoundPage> {
public:
    CSoundPage() : CDlgOptPage(FIRST_NON_CONTROL) { ++s_pages; }
    ~CSoundPage() {
        // The status art is shared while any page is open.
        if (!--s_pages) {
            HandleCloseOptional(s_pluginImages);
            s_pluginImages = nullptr;
        }
    }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        DlgOptText(frame, DLG_OPT_SOUND_CHILD_HEADER, 1410, u"TxtHeader", 0, HEADER_TEXT_STYLE);
        for (const Row& row : ROWS)
            DlgOptText(frame, row.label, row.textId, row.name);
        DlgOptSlider(frame, DLG_OPT_SOUND_CHILD_MASTER, u"SliderMaster", 0, 100, 0);
        for (const DlgOptSoundVolume& volume : DLG_OPT_SOUND_VOLUMES)
            DlgOptSlider(frame, volume.slider, nullptr, 0, 100, 0);
        DlgOptCheck(frame, DLG_OPT_SOUND_CHILD_FOCUS, 50543, u"ChkGlobalFocus", false);
        DlgOptText(frame, 14, 1414, nullptr);
        DlgOptText(frame, 15, 50541, nullptr);
        DlgOptSlider(frame, DLG_OPT_SOUND_CHILD_CHANNELS, u"SliderChannels", 0, 4, 0);
        DlgOptCheck(frame, DLG_OPT_SOUND_CHILD_STEREO, 83476, u"ChkStereo", false);
        uint32_t speakers = DlgOptText(frame, DLG_OPT_SOUND_CHILD_SPEAKERS, 0, u"TxtSpeakers");
        const char16_t* mode = TextBuildCoded(DlgOptSoundSpeakerText(SndGetSpeakerMode()));
        CtlTextSetCodedText(speakers, TextBuildCodedArgs(TEXT_SPEAKERS, {{TEXT_PARAM_CODED1, mode}}));
        DlgOptCheck(frame, DLG_OPT_SOUND_CHILD_SOFTWARE_3D, 79620, u"ChkSoftware3d", false);
        uint32_t button = FrameCreate(frame, BUTTON_STYLE, DLG_OPT_SOUND_CHILD_DEFAULTS, UiCtlBtnProc, 0,
                                      u"BtnDefaults");
        CtlBtnSetCodedText(button, TextBuildCoded(22));
        CreatePluginStatus();
        ShowState();
        Arrange();
    }

    void Arrange() {
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({8, 8, 8, 8});
        m_layout.AddFrame(DLG_OPT_SOUND_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        uint32_t labels[sizeof(ROWS) / sizeof(ROWS[0])];
        for (unsigned i = 0; i < sizeof(ROWS) / sizeof(ROWS[0]); ++i)
            labels[i] = ROWS[i].label;
        float width = DlgOptWidest(ThisFrame(), labels, sizeof(ROWS) / sizeof(ROWS[0])) + 10;
        for (unsigned i = 0; i < 6; ++i)
            DlgOptAddLabelRow(&m_layout, ROWS[i].label, ROWS[i].label + 1, width);
        const uint32_t focus[] = {DLG_OPT_SOUND_CHILD_FOCUS};
        DlgOptAddCheckRow(&m_layout, focus, 1);
        m_layout.AddFrame(14, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(15, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        DlgOptAddLabelRow(&m_layout, 16, DLG_OPT_SOUND_CHILD_CHANNELS, width);
        const uint32_t boxes[] = {DLG_OPT_SOUND_CHILD_SOFTWARE_3D, DLG_OPT_SOUND_CHILD_STEREO};
        DlgOptAddCheckRow(&m_layout, boxes, 1);
        DlgOptAddCheckRow(&m_layout, boxes + 1, 1);
        m_layout.AddFrame(DLG_OPT_SOUND_CHILD_SPEAKERS, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_OPT_SOUND_CHILD_DEFAULTS, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        if (FrameGetChild(ThisFrame(), DLG_OPT_SOUND_CHILD_PLUGIN))
            m_layout.AddFrame(DLG_OPT_SOUND_CHILD_PLUGIN, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.End();
    }

    void OnControl(const FrameNotification& n) {
        bool checked = n.code == CTL_BTN_NOTIFY_CHECKED;
        bool box = checked || n.code == CTL_BTN_NOTIFY_UNCHECKED;
        switch (n.childCode) {
        case DLG_OPT_SOUND_CHILD_MASTER:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED) {
                SndSetMasterScale((float)(int32_t)n.data / 100.0f);
                PrefSetValue(DLG_OPT_SOUND_PREF_MASTER, (uint32_t)n.data);
            }
            return;
        case DLG_OPT_SOUND_CHILD_FOCUS:
            if (box) {
                SndSetBackgroundSound(!checked);
                PrefSetFlag(DLG_OPT_SOUND_FLAG_FOCUS, !checked);
            }
            return;
        case DLG_OPT_SOUND_CHILD_CHANNELS:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED) {
                SndSetChannelsPref((int)n.data);
                PrefSetValue(DLG_OPT_SOUND_PREF_CHANNELS, (uint32_t)n.data);
            }
            return;
        case DLG_OPT_SOUND_CHILD_STEREO:
            if (box) {
                SndSetForceStereo(checked);
                PrefSetFlag(DLG_OPT_SOUND_FLAG_STEREO, checked);
            }
            return;
        case DLG_OPT_SOUND_CHILD_SOFTWARE_3D:
            if (box) {
                SndSetOpenAL(checked);
                PrefSetFlag(DLG_OPT_SOUND_FLAG_SOFTWARE_3D, checked);
            }
            return;
        case DLG_OPT_SOUND_CHILD_DEFAULTS:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                RestoreDefaults();
            return;
        default:
            break;
        }
        if (n.code != CTL_SLIDER_NOTIFY_CHANGED)
            return;
        for (const DlgOptSoundVolume& volume : DLG_OPT_SOUND_VOLUMES)
            if (volume.slider == n.childCode) {
                SndSetTypeVolume(volume.type, (float)(int32_t)n.data / 100.0f);
                PrefSetValue(volume.pref, (uint32_t)n.data);
            }
    }

private:
    void RestoreDefaults() {
        SndResetOptions();
        SndSetOpenAL(!ParamGetFlag(PARAM_FMOD));
        PrefSetFlag(DLG_OPT_SOUND_FLAG_STEREO, SndGetForceStereo());
        PrefSetFlag(DLG_OPT_SOUND_FLAG_HARDWARE_3D, SndGetHardware3d());
        // The environmental-audio switch the device's voices use.
        PrefSetFlag(DLG_OPT_SOUND_FLAG_EAX, SndGetReverbEnabled());
        PrefSetFlag(DLG_OPT_SOUND_FLAG_SOFTWARE_3D, SndGetOpenAL());
        PrefSetFlag(DLG_OPT_SOUND_FLAG_FOCUS, SndGetBackgroundSound());
        PrefSetValue(DLG_OPT_SOUND_PREF_MASTER, 100);
        for (const DlgOptSoundVolume& volume : DLG_OPT_SOUND_VOLUMES)
            PrefSetValue(volume.pref, (uint32_t)Percent(SndGetTypeVolume(volume.type)));
        PrefSetValue(DLG_OPT_SOUND_PREF_CHANNELS, (uint32_t)SndGetChannelsPref());
        ShowState();
    }

    void ShowState() {
        uint32_t frame = ThisFrame();
        DlgOptSliderSet(FrameGetChild(frame, DLG_OPT_SOUND_CHILD_MASTER),
                        (int32_t)PrefGetValue(DLG_OPT_SOUND_PREF_MASTER));
        for (const DlgOptSoundVolume& volume : DLG_OPT_SOUND_VOLUMES)
            DlgOptSliderSet(FrameGetChild(frame, volume.slider), Percent(SndGetTypeVolume(volume.type)));
        CtlBtnSetChecked(FrameGetChild(frame, DLG_OPT_SOUND_CHILD_FOCUS), SndGetBackgroundSound() ? 0 : 1);
        DlgOptSliderSet(FrameGetChild(frame, DLG_OPT_SOUND_CHILD_CHANNELS), SndGetChannelsPref());
        uint32_t software = FrameGetChild(frame, DLG_OPT_SOUND_CHILD_SOFTWARE_3D);
        CtlBtnSetChecked(software, SndGetOpenAL() ? 1 : 0);
        FrameEnable(software, !ParamGetFlag(PARAM_FMOD));
        uint32_t stereo = FrameGetChild(frame, DLG_OPT_SOUND_CHILD_STEREO);
        CtlBtnSetChecked(stereo, SndGetForceStereo() ? 1 : 0);
        FrameEnable(stereo, true);
    }

    void CreatePluginStatus() {
        int32_t image;
        uint32_t textId;
        if (!DlgOptSoundPluginStatus(ArtistryGetState(), &image, &textId))
            return;
        if (!s_pluginImages)
            s_pluginImages = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {64, 64}, {128, 128}, UiArtFile(UI_ART_FILE_ADAPTIVE_MUSIC), 4);
        CtlImageListImage source = {s_pluginImages, image};
        uint32_t status = FrameCreate(ThisFrame(), 0, DLG_OPT_SOUND_CHILD_PLUGIN, CtlImageListProc,
                                      s_pluginImages ? (uintptr_t)&source : 0, u"AdaptiveMusicStatus");
        FrameSetLayer(status, 1);
        FrameSetMouseFlags(status, 16, 16);
        const char16_t* tip = TextBuildCoded(textId);
        size_t chars = std::char_traits<char16_t>::length(tip) + 1;
        FrameSetTooltip(status, 0, UiTipTextProc, tip, (uint32_t)(chars * sizeof(char16_t)));
    }
};

}  // namespace

bool DlgOptSoundPluginStatus(unsigned state, int32_t* image, uint32_t* textId) {
    switch (state) {
    case ARTISTRY_STATE_INSTALLED:
        *image = 1;
        *textId = 481;
        return true;
    case ARTISTRY_STATE_READY:
        *image = 3;
        *textId = 482;
        return true;
    case ARTISTRY_STATE_STREAMING:
        *image = 0;
        *textId = 483;
        return true;
    default:
        return false;
    }
}

uint32_t DlgOptSoundSpeakerText(unsigned speakerMode) {
    return speakerMode >= 1 && speakerMode <= 4 ? 83471 + speakerMode : 83471;
}

uint32_t DlgOptSoundProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CSoundPage>(hdr, wparam, lparam);
}
