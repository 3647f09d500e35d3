// The multi-line mark-up text on a whole screen (TestScreen): a page with colours, styles,
// a floating image, a bulleted list and links drawn against a committed picture
// (MG_UPDATE_PICTURES=1 writes it), and a link clicked by SDL events that tells the parent.

#include "Engine/Controls/CtlTextMl.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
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

constexpr uint32_t WIDTH = 1024;
constexpr uint32_t HEIGHT = 768;
constexpr uint32_t PANEL_COLOR = 0xFF203848;

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void RegisterFont() {
    std::u16string names[2];
    const char16_t* pointers[2];
    const char* ranges[2] = {"_0021.fnt", "_00A1.fnt"};
    for (int i = 0; i < 2; ++i) {
        names[i] = Wide(std::string(MG_FONT_FIXTURES) + "/Latin22x21" + ranges[i]);
        pointers[i] = names[i].c_str();
    }
    const FrameFontRange spans[2] = {{0x21, 0xA1}, {0xA1, 0x100}};
    FrameFontRegister(0, 0, 0, 0, {22, 21}, 2, pointers, spans, 0);
    FrameRegisterTextStyle(0, 0, 0, 0xFFF0E0C0, nullptr);
}

std::vector<int32_t> s_anchorsClicked;

// The page's parent: one colour, and the anchors it hears.
uint32_t PanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1) {
            HGrMaterial material = GrBuildColorMaterialEx(PANEL_COLOR, 0x20003e0, 0);
            FrameSetContentTexture(hdr.frameId, msg.clientRect, material, {1, 1}, {0, 0}, 0, nullptr);
            HandleClose(material);
        }
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code == CTL_TEXT_ML_NOTIFY_ANCHOR)
            s_anchorsClicked.push_back((int32_t)n.data);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A 32 x 16 art: an orange diamond (the bullet) and a blue square with a light frame.
std::u16string WriteArt(const std::filesystem::path& folder) {
    std::vector<uint32_t> pixels(32 * 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const int cx = (int)(x % 16) - 8, cy = (int)y - 8;
            uint32_t color = 0;
            if (x < 16 && abs(cx) + abs(cy) < 5)
                color = 0xFFF09020;
            else if (x >= 16)
                // A clear border, so that a filtered bullet beside it picks up nothing.
                color = (x == 16 || x == 31 || y == 0 || y == 15)   ? 0
                        : (x == 17 || x == 30 || y == 1 || y == 14) ? 0xFFE0E0E0
                                                                     : 0xFF3070E0;
            pixels[y * 32 + x] = color;
        }
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {32, 16}, 1, nullptr);
    memcpy(slots[0], pixels.data(), pixels.size() * 4);
    TArray<uint8_t> bytes;
    EXPECT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, {32, 16}, 1, &bytes));
    GrImageFree(slots);
    const std::filesystem::path path = folder / "markup-art.tga";
    TestWriteFile(path, std::string((const char*)bytes.Ptr(), bytes.Count()));
    return Wide(path.string());
}

const char16_t PAGE[] =
    u"Colours: <c=@ItemRare>rare</c>, <c=@quest>quest</c>, <c=#ff4040>red</c> and plain.<br>"
    u"Styles: <b>bold</b>, <u>underlined</u>, <s>struck</s> and <b><u>both</u></b>.<p>"
    u"<img=0 size=(48,48) artSize=(32,16) viewPos=(16,0) viewSize=(16,16)>"
    u"A floating image on the left: this text flows beside it and wraps below it once "
    u"the lines have passed its bottom edge, back to the full width of the page.<br>"
    u"<li>First item</li><li>Second item with <a=1>a link</a></li><li>Third item</li><br>"
    u"Links: <a=7 color=#40c040>green</a> and <a=8>default</a>.";

}  // namespace

TEST_SCREEN(CtlTextMlScreen, AMarkupPage) {
    RegisterFont();
    TestScreenParams params;
    params.width = WIDTH;
    params.height = HEIGHT;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const std::filesystem::path folder = TestMakeTempFolder("CtlTextMlScreen");
    const std::u16string art = WriteArt(folder);
    // Loaded now, so that the picture does not wait for it; the controls share it by name.
    HGrTexture loaded = GrTextureCreateFromFile(art.c_str(), 48);
    ASSERT_NE(loaded, nullptr);
    IGrTexturePrepare(IGrTextureGet(loaded));
    ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(loaded)));
    CtlTextMlSetBullet(art.c_str(), {32, 16}, {0, 0}, {16, 16}, {0, 3});

    const uint32_t panel = FrameCreate(0, 0, 0, PanelProc, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t page = FrameCreate(panel, 0, 0, CtlTextMlProc, 0, nullptr);
    FrameSetRectEx(page, {20, HEIGHT - 20 - 400}, {560, 400}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    // A string file, so that the coded text is a valid one to ask for.
    CTestTextFileLoader loader;
    TextSetDownloadFunc([](uint32_t) {}, 16);
    TextSetFileLoader(&loader);
    const std::u16string path = TestArchivePath(1000);
    const char16_t* paths[] = {path.c_str()};
    TextSetLanguageFiles(0, 1, paths);
    CTestTextFileWriter writer;
    writer.AddUtf16(PAGE);
    loader.AddFile(path, writer.Bytes());
    TextSetLanguage(0);
    const char16_t* names[] = {art.c_str()};
    const CtlTextMlImages images = {TextBuildCoded(0), 1, names};
    FrameSendMessage(page, CTL_TEXT_ML_MSG_SET_CODED_TEXT_IMAGES, (uintptr_t)&images, 0);
    // The decode's answer, as the text system gives it; a later one finds nothing awaited.
    const FrameTextDecoded decoded = {0, PAGE};
    IFrameSendMessage(IFrameGet(page), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    TArray<char16_t> shown;
    CtlTextMlGetDecodedText(page, &shown);
    ASSERT_EQ(std::u16string(shown.Ptr()), std::u16string(PAGE));
    screen.Tick(3);
    screen.ExpectPicture(std::string(MG_CTL_TEST_DATA) + "/textml-page.png");

    // The green link: a press and a release over it report anchor 7.
    uint32_t green = 0;
    for (uint32_t child = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, child)) {
        char16_t text[16];
        if (FrameGetChildCode(child) == 2 && (CtlTextBtnGetText(child, text, 16), std::u16string(text) == u"green"))
            green = child;
    }
    ASSERT_NE(green, 0u);
    const FrameBox box = FrameGetFrameRect(green);
    const int x = (int)((box.x0 + box.x1) / 2), y = (int)HEIGHT - 1 - (int)((box.y0 + box.y1) / 2);
    screen.MouseMove(x, y);
    screen.Tick();
    screen.MouseDown(0, x, y);
    screen.MouseUp(0, x, y);
    screen.Tick();
    EXPECT_EQ(s_anchorsClicked, std::vector<int32_t>{7});

    FrameDestroy(panel);
    CtlTextMlSetBullet(nullptr, {}, {}, {}, {});
    screen.Tick();
    HandleClose(loaded);
    std::filesystem::remove_all(folder);
}
