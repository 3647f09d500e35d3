// The message box on a whole screen (TestScreen): a box with an icon from the shared image
// list, a mark-up message, a check box and three buttons, restyled by a skin, drawn against
// a committed picture (MG_UPDATE_PICTURES=1 writes it); then its check box and a button
// clicked by SDL events.

#include "Engine/Dialog/DlgMsg.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <filesystem>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;
constexpr uint32_t ICON = 32;
constexpr uint32_t ART_WIDTH = 4 * ICON;

// The strings the box is given, by string id.
const char16_t* const STRINGS[] = {
    u"Save the <c=#ffd040>changes</c> to <b>your character</b> before you leave?<br>"
    u"Unsaved changes are lost.",
    u"_Save",
    u"_Discard",
    u"_Cancel",
    u"Do not ask again",
};

std::vector<std::pair<uint32_t, uintptr_t>> s_heard;

uint32_t OwnerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, 0xFF203848, 0);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX)
            s_heard.push_back({n.code, n.data});
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// The skin's buttons: a 14-unit check box 6 units before its label, a light frame around a
// dark box with a green mark when checked.
uint32_t SkinBtnProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_BTN_MSG_GET_CHECK_METRICS) {
        *(CtlBtnCheckMetrics*)lparam = {14, 14, 6, 0, {0, 0, 0, 0}};
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == CTL_BTN_PART_CHECK) {
            const float* r = msg.rect;
            const float box[4] = {r[0] + 2, r[1] + 2, r[2] - 2, r[3] - 2};
            const float mark[4] = {r[0] + 4, r[1] + 4, r[2] - 4, r[3] - 4};
            CtlTestSolidQuad(hdr.frameId, r, 0xFFE0E0E0, msg.layer);
            CtlTestSolidQuad(hdr.frameId, box, 0xFF101010, msg.layer);
            if (CtlBtnIsChecked(hdr.frameId))
                CtlTestSolidQuad(hdr.frameId, mark, 0xFF40D040, msg.layer);
            return 0;
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// The game's class on top of the box: a grey panel, and the skin's button class.
uint32_t SkinBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = DlgMsgProc;
        *create.baseParam = create.createParam;
        return 0;
    }
    case DLG_MSG_MSG_GET_SKIN:
        ((DlgMsgSkin*)lparam)->btnProc = SkinBtnProc;
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, 0xFF404850, 0);
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A 128 x 32 art (sides of powers of two) of three icons: a red disc, a yellow triangle and a
// blue square.
std::u16string WriteIcons(const std::filesystem::path& folder) {
    std::vector<uint32_t> pixels(ART_WIDTH * ICON);
    for (uint32_t y = 0; y < ICON; ++y)
        for (uint32_t x = 0; x < ART_WIDTH; ++x) {
            const int cx = (int)(x % ICON) - 16, cy = (int)y - 16;
            uint32_t color = 0;
            if (x < ICON)
                color = cx * cx + cy * cy < 14 * 14 ? 0xFFD03030 : 0;
            else if (x < 2 * ICON)
                color = y >= 2 && y < 30 && abs(cx) * 2 <= (int)y ? 0xFFF0C020 : 0;
            else if (x < 3 * ICON)
                color = abs(cx) < 13 && abs(cy) < 13 ? 0xFF3070E0 : 0;
            pixels[y * ART_WIDTH + x] = color;
        }
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {ART_WIDTH, ICON}, 1, nullptr);
    memcpy(slots[0], pixels.data(), pixels.size() * 4);
    TArray<uint8_t> bytes;
    EXPECT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, {ART_WIDTH, ICON}, 1, &bytes));
    GrImageFree(slots);
    const std::filesystem::path path = folder / "dlg-icons.tga";
    TestWriteFile(path, std::string((const char*)bytes.Ptr(), bytes.Count()));
    return FrameTestWide(path.string());
}

int PixelY(float y) {
    return (int)HEIGHT - 1 - (int)y;
}

void Click(TestScreen& screen, uint32_t frameId) {
    const FrameBox box = FrameGetFrameRect(frameId);
    const int x = (int)((box.x0 + box.x1) / 2), y = PixelY((box.y0 + box.y1) / 2);
    screen.MouseMove(x, y);
    screen.Tick();
    screen.MouseDown(0, x, y);
    screen.MouseUp(0, x, y);
    screen.Tick();
}

}  // namespace

TEST_SCREEN(DlgMsgScreen, AMessageBoxWithIconCheckBoxAndThreeButtons) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const std::filesystem::path folder = TestMakeTempFolder("DlgMsgScreen");

    CTestTextFileLoader loader;
    TextSetDownloadFunc([](uint32_t) {}, 16);
    TextSetFileLoader(&loader);
    const std::u16string path = TestArchivePath(1000);
    const char16_t* paths[] = {path.c_str()};
    TextSetLanguageFiles(0, 1, paths);
    CTestTextFileWriter writer;
    for (const char16_t* text : STRINGS)
        writer.AddUtf16(text);
    loader.AddFile(path, writer.Bytes());
    TextSetLanguage(0);

    HFrameImageList icons =
        FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {ICON, ICON}, {ART_WIDTH, ICON}, WriteIcons(folder).c_str(), 3);
    ASSERT_NE(icons, nullptr);
    HGrTexture art = IFrameImageListGetPage(icons, 0, 0);
    ASSERT_NE(art, nullptr);
    IGrTexturePrepare(IGrTextureGet(art));
    ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(art)));
    DlgMsgSetImageList(icons);
    HandleClose(icons);  // the message boxes share their own reference

    const uint32_t owner = FrameCreate(0, 0, 0, OwnerProc, 0, nullptr);
    FrameSetRectEx(owner, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    // Icon 1, the triangle; button 6 the default, 2 the escape.
    const uint32_t style = DLG_MSG_STYLE_ICON1 | DLG_MSG_STYLE_BTN_CHECK | DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4 |
                           DLG_MSG_STYLE_BTN2;
    const uint32_t box = FrameCreate(owner, style, 0, SkinBoxProc, (uintptr_t)TextBuildCoded(0), nullptr);
    ASSERT_NE(FrameGetChild(box, DLG_MSG_CTL_ICON), 0u);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN6_TEXT, (uintptr_t)TextBuildCoded(1), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN4_TEXT, (uintptr_t)TextBuildCoded(2), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN2_TEXT, (uintptr_t)TextBuildCoded(3), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_CHECK_TEXT, (uintptr_t)TextBuildCoded(4), 0);
    // The message's decode answer, as the text system gives it to the page.
    const uint32_t page = CtlViewGetPageId(FrameGetChild(box, DLG_MSG_CTL_TEXT));
    const FrameTextDecoded decoded = {0, STRINGS[0]};
    IFrameSendMessage(IFrameGet(page), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    screen.Tick(3);
    const Vec2 size = FrameMeasure(box, {WIDTH, HEIGHT});
    EXPECT_GE(size.x, 330);
    EXPECT_GE(size.y, 130);
    FrameSetRectEx(box, {(WIDTH - size.x) / 2, (HEIGHT - size.y) / 2}, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    screen.Tick(3);
    screen.ExpectPicture(CtlTestReference("dlgmsg-box"));

    // The check box keeps the box; button 4 closes it.
    Click(screen, FrameGetChild(box, DLG_MSG_CTL_CHECK));
    ASSERT_TRUE(FrameIsValid(box));
    int32_t checked = 0;
    FrameSendMessage(box, DLG_MSG_MSG_IS_CHECKED, 0, (uintptr_t)&checked);
    EXPECT_EQ(checked, 1);
    Click(screen, FrameGetChild(box, DLG_MSG_CTL_BTN4));
    EXPECT_FALSE(FrameIsValid(box));
    EXPECT_EQ(s_heard, (std::vector<std::pair<uint32_t, uintptr_t>>{{DLG_MSG_NOTIFY_CHECK, 1},
                                                                    {DLG_MSG_NOTIFY_BTN4, 0}}));

    FrameDestroy(owner);
    screen.Tick();
    std::filesystem::remove_all(folder);
}
