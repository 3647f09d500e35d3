// The progress bar looks drawn on a whole screen (TestScreen, llvmpipe) against a committed
// picture (MG_UPDATE_PICTURES=1 writes it): fixture arts in a data archive of the test's own.

#include "Client/Ui/Controls/UiCtlProgress.h"

#include "Client/Ui/Controls/UiCtlTestArt.h"

#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

namespace {

using namespace uictltest;

// A fill image: the fill colour up to its edge column 5, a bright edge, then nothing.
std::vector<uint32_t> FillArt(uint32_t color) {
    std::vector<uint32_t> texels(16 * 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            texels[y * 16 + x] = x < 5 ? color : x == 5 ? 0xFFFFFFFF : 0;
    return texels;
}

// The action fill: its colour up to column 180, a bright edge to 186, then nothing.
std::vector<uint32_t> ActionFillArt(uint32_t color) {
    std::vector<uint32_t> texels(256 * 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            texels[y * 256 + x] = x < 180 ? color : x < 186 ? 0xFFFFFFFF : 0;
    return texels;
}

// The marker fills: up to column 6.
std::vector<uint32_t> MarkerFillArt(uint32_t color) {
    std::vector<uint32_t> texels(16 * 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            texels[y * 16 + x] = x < 6 ? color : 0;
    return texels;
}

struct ProgressArchive {
    ProgressArchive() {
        data.MakeFolder("UiCtlProgressScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        const uint32_t fills[10] = {0xFFC03030, 0xFF30A0E0, 0xFF40C040, 0xFFC0C040, 0xFF9040C0,
                                    0xFFE08030, 0xFF30C0B0, 0xFFB0B0B0, 0xFFE040A0, 0xFF6070F0};
        for (uint32_t i = 0; i < 10; ++i)
            WriteArt(a, UI_CTL_PROGRESS_ART_STAT_FILL_FIRST + i, FillArt(fills[i]), {16, 16});
        WriteArt(a, UI_CTL_PROGRESS_ART_STAT_TEAM_FILL, FillArt(0xFFFFFFFF), {16, 16});
        WriteArt(a, UI_CTL_PROGRESS_ART_RATE_ARROWS, Art({32, 16}, 0xFFFFFF80, 0, 3), {32, 16});
        const uint32_t grids[][3] = {
            {UI_CTL_PROGRESS_ART_STAT_FRAME, 0xFFA0A0A0, 0},
            {UI_CTL_PROGRESS_ART_STAT_FRAME_WIDE, 0xFFE0C060, 0},
            {UI_CTL_PROGRESS_ART_STAT_OVERLAY_BOTH, 0xFFFF4040, 0},
        };
        for (const auto& grid : grids)
            WriteArt(a, grid[0], Art({32, 32}, grid[1], grid[2]), {32, 32});
        const uint32_t actions[4] = {0xFF2080E0, 0xFFE0A020, 0xFF20C060, 0xFFC02080};
        for (uint32_t i = 0; i < 4; ++i)
            WriteArt(a, UI_CTL_PROGRESS_ART_ACTION_FILL_FIRST + i, ActionFillArt(actions[i]), {256, 16});
        WriteArt(a, UI_CTL_PROGRESS_ART_ACTION_OVERLAY, Art({32, 32}, 0xFF8090A0, 0), {32, 32});
        WriteArt(a, UI_CTL_PROGRESS_ART_MARKER_BASE, MarkerFillArt(0xFFFFFFFF), {16, 16});
        WriteArt(a, UI_CTL_PROGRESS_ART_MARKER_FILL, MarkerFillArt(0x80FFFFFF), {16, 16});
        WriteArt(a, UI_CTL_PROGRESS_ART_MARKER_BORDER, Art({32, 32}, 0xFFFFFFFF, 0), {32, 32});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

void RegisterFont() {
    const std::string name = std::string(MG_FONT_FIXTURES) + "/Latin16x14_0021.fnt";
    const std::u16string wide(name.begin(), name.end());
    const char16_t* names[] = {wide.c_str()};
    const FrameFontRange ranges[] = {{0x21, 0xA1}};
    FrameFontRegister(0, 0, 0, 0, {16, 14}, 1, names, ranges, 0);
    FrameRegisterTextStyle(0, 0, 0, 0xFFF0E0C0, nullptr);
    FrameRegisterTextStyle(21, 0, 0, 0xFFF0F0F0, nullptr);
}

uint32_t MakeBar(FrameProc proc, uint32_t style, float x, float y, float w, float h, uint32_t value) {
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    const uint32_t bar = FrameCreate(root, style, 0, proc, 0, nullptr);
    FrameSetRect(bar, {x, y}, {w, h});
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_VALUE, value, 0);
    return bar;
}

void Send(uint32_t bar, uint32_t msg, uintptr_t wparam) {
    FrameSendMessage(bar, msg, wparam, 0);
}

// A texture read from the archive by the looks' own flags, read and applied.
void TextureReady(uint32_t fileId, uint32_t flags) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, flags);
    IGrTexturePrepare(IGrTextureGet(texture));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture))) << fileId;
    HandleClose(texture);
}

TEST_SCREEN(UiCtlProgressScreenTest, EachLookAtNoneHalfAndFull) {
    ProgressArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    RegisterFont();
    // Rows at 0, 0.5 and 1: a skinned stat bar, a team-coloured one with a second level, one
    // without a skin (the placeholder) and a flat bar.
    const uint32_t values[] = {0, 50, 100};
    for (unsigned i = 0; i < 3; ++i) {
        const float y = 420 - 50.0f * (float)i;
        Send(MakeBar(UiCtlProgressStatProc, 0, 20, y, 140, 16, values[i]), UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 0);
        const uint32_t team = MakeBar(UiCtlProgressStatProc, 0, 180, y, 140, 16, values[i]);
        Send(team, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, UI_CTL_PROGRESS_STAT_TEAM_SKIN);
        Send(team, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR_ID, 2);
        Send(team, UI_CTL_PROGRESS_STAT_MSG_SET_SECOND, 75);
        MakeBar(UiCtlProgressStatProc, 0, 340, y, 140, 16, values[i]);
        const uint32_t flat = MakeBar(UiCtlProgressFlatProc, 0, 500, y + 5, 120, 6, values[i]);
        Send(flat, UI_CTL_PROGRESS_FLAT_MSG_SET_COLOR, 0xFF30C060);
    }
    // A stat bar with its value text, rate arrows and both overlays; one in the wide frame
    // art; a faint one; two vertical ones.
    const uint32_t text = MakeBar(UiCtlProgressStatProc, CTL_PROGRESS_STYLE_VALUE_TEXT, 20, 220, 300, 22, 40);
    Send(text, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 1);
    Send(text, UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS, 2);
    Send(text, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_0, 1);
    Send(text, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1, 1);
    const uint32_t back = MakeBar(UiCtlProgressStatProc, 0, 20, 170, 300, 22, 70);
    Send(back, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 6);
    Send(back, UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS, (uintptr_t)(int32_t)-3);
    Send(MakeBar(UiCtlProgressStatProc, UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME, 360, 220, 200, 16, 60),
         UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 3);
    Send(MakeBar(UiCtlProgressStatProc, UI_CTL_PROGRESS_STAT_STYLE_FAINT, 360, 170, 200, 16, 60),
         UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 3);
    Send(MakeBar(UiCtlProgressStatProc, 0, 580, 40, 16, 140, 50), UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 2);
    Send(MakeBar(UiCtlProgressStatProc, 0, 610, 40, 16, 140, 100), UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 4);
    // Rows at 0, 0.5 and 1 below: action bars of two skins, marker bars in their colours.
    for (unsigned i = 0; i < 3; ++i) {
        const float y = 110 - 40.0f * (float)i;
        Send(MakeBar(UiCtlProgressActionProc, 0, 20, y, 250, 20, values[i]), UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN,
             i == 1 ? 2 : 0);
        const uint32_t marker = MakeBar(UiCtlProgressMarkerProc, 0, 300, y, 250, 16, values[i]);
        Send(marker, UI_CTL_PROGRESS_MARKER_MSG_SET_FILL_COLOR, 0xFFD04040);
        Send(marker, UI_CTL_PROGRESS_MARKER_MSG_SET_BORDER_COLOR, 0xFFE0E040);
        if (i == 1)
            Send(marker, UI_CTL_PROGRESS_MARKER_MSG_SET_RATE_ARROWS, 2);
    }
    screen.Tick();
    for (uint32_t art = UI_CTL_PROGRESS_ART_ACTION_FILL_FIRST; art <= UI_CTL_PROGRESS_ART_MARKER_FILL; ++art) {
        if (art != UI_CTL_PROGRESS_ART_ACTION_OVERLAY && art != UI_CTL_PROGRESS_ART_ACTION_PULSE_0 &&
            art != UI_CTL_PROGRESS_ART_ACTION_PULSE_1) {
            ASSERT_NO_FATAL_FAILURE(TextureReady(art, 0x30));
        }
    }
    ASSERT_NO_FATAL_FAILURE(ArtReady(UI_CTL_PROGRESS_ART_ACTION_OVERLAY));
    ASSERT_NO_FATAL_FAILURE(ArtReady(UI_CTL_PROGRESS_ART_MARKER_BORDER));
    for (uint32_t art = UI_CTL_PROGRESS_ART_STAT_FILL_FIRST; art <= UI_CTL_PROGRESS_ART_STAT_TEAM_FILL; ++art)
        ASSERT_NO_FATAL_FAILURE(TextureReady(art, 0x30));
    ASSERT_NO_FATAL_FAILURE(TextureReady(UI_CTL_PROGRESS_ART_RATE_ARROWS, 112));
    for (uint32_t art : {UI_CTL_PROGRESS_ART_STAT_FRAME, UI_CTL_PROGRESS_ART_STAT_FRAME_WIDE,
                         UI_CTL_PROGRESS_ART_STAT_OVERLAY_BOTH})
        ASSERT_NO_FATAL_FAILURE(ArtReady(art));
    // The marker colours have faded in from white.
    screen.Advance(0.6f);
    screen.ExpectPicture(Reference("progress-looks"), 3, 64);
    screen.Quit();
}

}  // namespace
