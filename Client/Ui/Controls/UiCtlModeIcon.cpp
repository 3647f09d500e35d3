#include "Client/Ui/Controls/UiCtlModeIcon.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/UiArt.h"
#include "Client/Ui/UiTip.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr float ICON_SIZE = 64;
constexpr uint32_t ICON_LAYER = 4;
const int32_t IMAGES[UI_MODE_ICONS + 1] = {2, 3, 0, 1, -1};
const uint32_t TEXTS[UI_MODE_ICONS + 1] = {79790, 79878, UI_MODE_ICON_NO_TEXT, 79792, 26};

HFrameImageList s_imageList;
unsigned s_users;

class CModeIcon;
std::vector<CModeIcon*> s_icons;

class CModeIcon : public CCtlInstance {
public:
    CModeIcon() {
        if (!s_users++)
            s_imageList = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {64, 64}, {256, 64}, UiArtFile(UI_ART_FILE_MODE_ICONS), 4);
        s_icons.push_back(this);
    }
    ~CModeIcon() {
        s_icons.erase(std::find(s_icons.begin(), s_icons.end(), this));
        if (!--s_users) {
            // The shared list may have failed to load; it is dropped with the last icon.
            HandleCloseOptional(s_imageList);
            s_imageList = nullptr;
        }
    }

    void OnCreate(uintptr_t createParam) { m_icon = std::min((uint32_t)createParam, UI_MODE_ICONS); }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            int32_t image = UiCtlModeIconImage(m_icon);
            if ((msg.layers & (1u << ICON_LAYER)) && image >= 0 && s_imageList) {
                float side = std::min(msg.width, msg.height);
                float x = (msg.width - side) / 2, y = (msg.height - side) / 2;
                float rect[4] = {x, y, x + side, y + side};
                FrameSetContentImage(ThisFrame(), rect, s_imageList, (uint32_t)image, ICON_LAYER, nullptr);
            }
            return false;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            float side = ICON_SIZE;
            if (msg.width > 0 && msg.width < side)
                side = msg.width;
            if (msg.height > 0 && msg.height < side)
                side = msg.height;
            *msg.size = {side, side};
            *result = 0;
            return true;
        }
        case UI_CTL_MODE_ICON_MSG_SET:
            ASSERT_MSG(wparam <= UI_MODE_ICONS, "icon <= UI_MODE_ICONS");
            if (wparam != m_icon) {
                m_icon = (uint32_t)wparam;
                if (FrameHasTooltip(ThisFrame()))
                    SetTip();
                FrameInvalidate(ThisFrame());
            }
            *result = 0;
            return true;
        case UI_CTL_MODE_ICON_MSG_TIP:
            if (wparam) {
                SetTip();
            } else {
                FrameClearTooltip(ThisFrame());
                m_tipText = 0;
            }
            *result = 0;
            return true;
        default:
            return false;
        }
    }

    uint32_t TipText() const { return FrameHasTooltip(ThisFrame()) ? m_tipText : 0; }

private:
    void SetTip() {
        uint32_t text = UiCtlModeIconText(m_icon);
        // Without a text of its own the tip stays, holding the text that reads as nothing.
        const char16_t* coded = TextBuildCoded(text);
        size_t chars = std::char_traits<char16_t>::length(coded) + 1;
        FrameSetTooltip(ThisFrame(), 0, UiTipTextProc, coded, (uint32_t)(chars * sizeof(char16_t)));
        m_tipText = text == UI_MODE_ICON_NO_TEXT ? 0 : text;
    }

    uint32_t m_icon = UI_MODE_ICONS;
    uint32_t m_tipText = 0;
};

}  // namespace

int32_t UiCtlModeIconImage(uint32_t icon) {
    return icon <= UI_MODE_ICONS ? IMAGES[icon] : -1;
}

uint32_t UiCtlModeIconText(uint32_t icon) {
    return icon <= UI_MODE_ICONS ? TEXTS[icon] : UI_MODE_ICON_NO_TEXT;
}

uint32_t UiCtlModeIconProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CModeIcon>(hdr, wparam, lparam);
}

uint32_t IUiCtlModeIconTipText(uint32_t frameId) {
    for (const CModeIcon* icon : s_icons)
        if (icon->ThisFrame() == frameId)
            return icon->TipText();
    return 0;
}
