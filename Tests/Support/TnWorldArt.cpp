#include "Tests/Support/TnWorldArt.h"

#include "Client/Ui/Account/ActWizard.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/UiArt.h"
#include "Client/Ui/UiWindowButton.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgTga.h"

#include <fstream>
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

bool EncodeTga(const std::vector<uint32_t>& texels, uint32_t w, uint32_t h, std::string* out) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {w, h}, 1, nullptr);
    memcpy(slots[0], texels.data(), texels.size() * 4);
    TArray<uint8_t> bytes;
    bool ok = ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, {w, h}, 1, &bytes);
    GrImageFree(slots);
    if (ok)
        out->assign((const char*)bytes.Ptr(), bytes.Count());
    return ok;
}

// Each cell its own colour inside a light rim, the rest of the picture clear; a picture of no
// cells one framed grey fill.
std::vector<uint32_t> ProgramArtTexels(const TnProgramArt& art) {
    std::vector<uint32_t> texels(art.width * art.height, 0);
    if (!art.cells) {
        for (uint32_t y = 0; y < art.height; ++y)
            for (uint32_t x = 0; x < art.width; ++x) {
                bool rim = x < 2 || y < 2 || x + 2 >= art.width || y + 2 >= art.height;
                texels[y * art.width + x] = rim ? 0xFFD0D0D0 : 0xFF505860;
            }
        return texels;
    }
    const uint32_t across = art.width / art.cellWidth;
    for (uint32_t cell = 0; cell < art.cells; ++cell) {
        const uint32_t left = cell % across * art.cellWidth, top = cell / across * art.cellHeight;
        const uint32_t fill = 0xFF000000 | (0x30 + 0x50 * (cell % 3)) << 16 | (0xD0 - 0x08 * (cell % 16)) << 8 |
                              (0x40 + 0x40 * (cell % 4));
        for (uint32_t y = 0; y < art.cellHeight && top + y < art.height; ++y)
            for (uint32_t x = 0; x < art.cellWidth && left + x < art.width; ++x) {
                bool rim = x < 1 || y < 1 || x + 1 >= art.cellWidth || y + 1 >= art.cellHeight;
                texels[(top + y) * art.width + left + x] = rim ? 0xFFF0F0F0 : fill;
            }
    }
    return texels;
}

std::filesystem::path ProgramArtPath(const std::filesystem::path& folder, const char16_t* name) {
    std::string relative;
    for (const char16_t* c = name; *c; ++c)
        relative.push_back(*c == u'\\' ? '/' : (char)*c);
    return folder / relative;
}

}  // namespace

const std::vector<TnProgramArt>& TnWorldProgramArt() {
    // The sizes and cells the program cuts them into.
    static const std::vector<TnProgramArt> s_art = {
        {UI_ART_FILE_BANNER, 256, 64, 0, 0, 0},
        {UI_ART_FILE_HIGHLIGHT, 64, 64, 0, 0, 0},
        {UI_ART_FILE_HIGHLIGHT_SELECTED, 64, 64, 0, 0, 0},
        {UI_ART_FILE_HIGHLIGHT_SELECTED_HOT, 64, 64, 0, 0, 0},
        {UI_ART_FILE_PANEL, 128, 128, 0, 0, 0},
        {UI_ART_FILE_CORNER_ICON, 16, 16, 0, 0, 0},
        {UI_ART_FILE_TOGGLE, 64, 32, 32, 16, 3},
        {UI_ART_FILE_BACKDROP, 1024, 256, 0, 0, 0},
        {UI_ART_FILE_MODE_ICONS, 256, 64, 64, 64, 4},
        {UI_ART_FILE_SELECTION_RING, 64, 64, 0, 0, 0},
        {UI_ART_FILE_BULLET, 32, 16, 13, 13, 2},
        {UI_ART_FILE_KEY_CAPS, 128, 128, 24, 24, 22},
        {UI_ART_FILE_GAMEPAD_BUTTONS, 256, 512, 64, 64, 32},
        {UI_ART_FILE_GAMEPAD_BUTTONS_NATIVE, 256, 512, 64, 64, 32},
        {UI_ART_FILE_ADAPTIVE_MUSIC, 128, 128, 64, 64, 4},
    };
    return s_art;
}

bool TnWorldWriteProgramArt(const std::filesystem::path& folder) {
    bool ok = true;
    for (const TnProgramArt& art : TnWorldProgramArt()) {
        std::string bytes;
        if (!EncodeTga(ProgramArtTexels(art), art.width, art.height, &bytes)) {
            ok = false;
            continue;
        }
        std::filesystem::path path = ProgramArtPath(folder, art.name);
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), (std::streamsize)bytes.size());
        ok = (bool)out && ok;
    }
    return ok;
}

bool TnWorldAddInterfaceArt(std::vector<TnWorldFile>* files) {
    for (const Art& art : ARTS) {
        std::string bytes;
        if (!EncodeTga(Texels(art), art.w, art.h, &bytes))
            return false;
        files->push_back({art.fileId, bytes, {}, art.what});
    }
    return true;
}
