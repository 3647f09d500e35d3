#include "Tests/Support/TnWorldArt.h"

#include "Client/Ui/Account/ActWizard.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/UiWindowButton.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgTga.h"

#include <string.h>

namespace {

// The log-in screen's logo for the Latin scripts.
constexpr uint32_t LOGIN_LOGO_ART = 382140;

struct Art {
    uint32_t fileId;
    uint32_t w, h;
    uint32_t edge, fill;
    unsigned cells;  // that many equal cells across, each its own colour, instead of a fill
    const char* what;
};

const Art ARTS[] = {
    {UI_CTL_DLG_ART_BUTTONS, 128, 16, 0xFF101010, 0, 8, "dialog-buttons"},
    {UI_CTL_DLG_ART_BORDER, 128, 128, 0xFFE0E0E0, 0xFF404850, 0, "dialog-border"},
    {UI_CTL_DLG_ART_TITLE, 128, 32, 0xFFC0A060, 0xFF605030, 0, "dialog-title"},
    {UI_CTL_DLG_ART_BODY_FIXED, 128, 128, 0xFFA0A0A0, 0xFF303840, 0, "dialog-body"},
    {UI_CTL_DLG_ART_BODY_BOTH, 128, 128, 0xFF607080, 0xFF283038, 0, "dialog-body"},
    {UI_CTL_DLG_ART_BODY_HEIGHT, 128, 128, 0xFF607080, 0xFF283038, 0, "dialog-body"},
    {UI_CTL_DLG_ART_BODY_WIDTH, 128, 128, 0xFF607080, 0xFF283038, 0, "dialog-body"},
    {UI_CTL_BTN_ART_CHECK_IMAGES, 128, 32, 0xFF000000, 0, 6, "check-images"},
    {UI_CTL_BTN_ART_CHECK_DISABLED, 32, 32, 0xFF606060, 0xFF303030, 0, "check"},
    {UI_CTL_BTN_ART_CHECK_DOWN, 32, 32, 0xFFE0E0E0, 0xFF6070A0, 0, "check"},
    {UI_CTL_BTN_ART_CHECK_UP, 32, 32, 0xFFE0E0E0, 0xFF303850, 0, "check"},
    {UI_CTL_BTN_ART_DEFAULT_DOWN, 32, 32, 0xFFC0C0C0, 0xFF808080, 0, "button"},
    {UI_CTL_BTN_ART_DEFAULT_UP, 32, 32, 0xFFC0C0C0, 0xFF404040, 0, "button"},
    {UI_CTL_BTN_ART_FIRST_DOWN, 32, 32, 0xFFE0C080, 0xFFA08040, 0, "button"},
    {UI_CTL_BTN_ART_FIRST_UP, 32, 32, 0xFFE0C080, 0xFF504020, 0, "button"},
    {UI_CTL_BTN_ART_SECOND_DOWN, 32, 32, 0xFF80C0E0, 0xFF4080A0, 0, "button"},
    {UI_CTL_BTN_ART_SECOND_UP, 32, 32, 0xFF80C0E0, 0xFF204050, 0, "button"},
    {UI_CTL_BTN_ART_DISABLED, 32, 32, 0xFF505050, 0xFF282828, 0, "button"},
    {UI_CTL_BTN_ART_HIGHLIGHT, 32, 32, 0xFF808080, 0xFF808080, 0, "button"},
    {UI_CTL_EDIT_ART_FIELD, 32, 32, 0xFF909090, 0xFF101820, 0, "edit"},
    {UI_CTL_EDIT_ART_FIELD_FOCUS, 32, 32, 0xFFE0C080, 0xFF101820, 0, "edit"},
    {UI_CTL_PANEL_ART_FRAMED, 32, 32, 0xFFB09060, 0, 0, "panel"},
    {ACT_BACKDROP_ART, 128, 128, 0xFF405060, 0xFF202830, 0, "backdrop"},
    {ACT_BACKDROP_ART_ALT, 128, 128, 0xFF506040, 0xFF283020, 0, "backdrop"},
    {UI_WINDOW_BUTTON_ART, 128, 32, 0xFF101010, 0, 6, "window-buttons"},
    {LOGIN_LOGO_ART, 512, 256, 0xFFD0B060, 0xFF604010, 0, "logo"},
};

std::vector<uint32_t> Texels(const Art& art) {
    std::vector<uint32_t> texels(art.w * art.h);
    for (uint32_t y = 0; y < art.h; ++y)
        for (uint32_t x = 0; x < art.w; ++x) {
            uint32_t& t = texels[y * art.w + x];
            if (art.cells) {
                uint32_t cellWidth = art.w / art.cells;
                unsigned cell = x / cellWidth;
                bool rim = x % cellWidth < 2 || y < 2 || y >= art.h - 2;
                t = rim ? art.edge : 0xFF000000 | (0x20 * (cell + 1)) << 16 | (0xF0 - 0x18 * cell) << 8 | 0x60;
            } else {
                bool rim = x < 3 || y < 3 || x >= art.w - 3 || y >= art.h - 3;
                t = rim ? art.edge : art.fill;
            }
        }
    return texels;
}

}  // namespace

bool TnWorldAddInterfaceArt(std::vector<TnWorldFile>* files) {
    for (const Art& art : ARTS) {
        std::vector<uint32_t> texels = Texels(art);
        void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {art.w, art.h}, 1, nullptr);
        memcpy(slots[0], texels.data(), texels.size() * 4);
        TArray<uint8_t> bytes;
        bool ok = ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, {art.w, art.h}, 1, &bytes);
        GrImageFree(slots);
        if (!ok)
            return false;
        files->push_back({art.fileId, std::string((const char*)bytes.Ptr(), bytes.Count()), {}, art.what});
    }
    return true;
}
