// Whole screens drawn by the frame system's render tick on llvmpipe, each in a process of its
// own (TestScreen): coloured layers, a nine-part art grid, texts and nested opacity at 96 and
// 144 DPI against committed pictures (MG_UPDATE_PICTURES=1 writes them), a modal frame's
// veil, and capture mode turning a recorded session into its BMP files.

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrRect.h"

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrTestArt.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 40;

std::string Reference(const std::string& name) {
    return std::string(MG_FRAME_TEST_DATA) + "/" + name + ".png";
}

// What each frame puts into its layers when they are built.
typedef std::function<void(uint32_t frameId, const FrameBuildContentMsg& msg)> BuildProc;
std::map<uint32_t, BuildProc> s_builders;

uint32_t ScreenProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        auto it = s_builders.find(hdr.frameId);
        if (it != s_builders.end())
            it->second(hdr.frameId, *(const FrameBuildContentMsg*)wparam);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// One colour blended and multiplied by the model's colour, as the font's glyphs are, so a
// frame's opacity shows.
HGrMaterial TintedMaterial(uint32_t color) {
    HGrTexture texture = GrBuildColorTexture(color);
    const uint32_t op = GR_TEXOP_BLEND;
    const uint32_t flags = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_ARG_ALPHA_CONSTANT;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, GR_SORT_DEFAULT);
    HandleClose(texture);
    return material;
}

// Frames whose layers are filled by the test's builders, and the art they draw; the
// builders are forgotten when the scene goes (the screen draws nothing after that).
class ScreenScene {
public:
    ScreenScene() : m_folder(TestMakeTempFolder("FrameScreen")) {}
    ~ScreenScene() {
        s_builders.clear();
        std::filesystem::remove_all(m_folder);
    }

    // A frame at position and size (parent units) whose layers are filled by build.
    static uint32_t Frame(uint32_t parent, uint32_t style, Vec2 position, Vec2 size, BuildProc build) {
        uint32_t id = FrameCreate(parent, style, 0, ScreenProc, 0, nullptr);
        s_builders[id] = std::move(build);
        FrameSetRect(id, position, size);
        return id;
    }

    // A frame filled with one colour in each of the layers given, each inset by 8 units more
    // (a colour of 0 fills nothing and only steps the inset).
    static uint32_t Layers(uint32_t parent, Vec2 position, Vec2 size,
                           std::vector<std::pair<uint32_t, uint32_t>> layers, uint32_t style = 0) {
        return Frame(parent, style, position, size, [layers](uint32_t id, const FrameBuildContentMsg& msg) {
            float inset = 0;
            for (const auto& [layer, color] : layers) {
                if (color && msg.layers & 1u << layer) {
                    const float rect[4] = {inset, inset, msg.width - inset, msg.height - inset};
                    // The layer's model keeps the material.
                    HGrMaterial material = TintedMaterial(color);
                    FrameSetContentTexture(id, rect, material, {1, 1}, {0, 0}, layer, nullptr);
                    HandleClose(material);
                }
                inset += 8;
            }
        });
    }

    // An ARGB art written as a TGA file; its path.
    std::u16string WriteArt(const std::string& name, const std::vector<uint32_t>& argb, Coord2u dims) {
        return FrameTestWriteArt(m_folder, name, argb, dims);
    }

    const std::filesystem::path m_folder;
};

// A 32 x 32 art with 8-texel margins: each of the nine parts its own colour inside a dark
// one-texel frame, so stretched and kept parts tell apart.
std::vector<uint32_t> GridArt() {
    std::vector<uint32_t> art(32 * 32);
    const uint32_t colors[3][3] = {{0xFFE04040, 0xFF40C040, 0xFFE0A020},
                                   {0xFF4080E0, 0xFFF0F0F0, 0xFF8040C0},
                                   {0xFF40C0C0, 0xFFC0C040, 0xFFC04080}};
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t col = x < 8 ? 0 : x < 24 ? 1 : 2, row = y < 8 ? 0 : y < 24 ? 1 : 2;
            const bool edge = x == 0 || y == 0 || x == 31 || y == 31;
            art[y * 32 + x] = edge ? 0xFF101010 : colors[row][col];
        }
    return art;
}

// Red, green and blue within the rounding of the rasteriser's blend.
::testing::AssertionResult Near(uint32_t got, uint32_t want) {
    for (unsigned shift : {0u, 8u, 16u})
        if (abs((int)(got >> shift & 255) - (int)(want >> shift & 255)) > 2)
            return ::testing::AssertionFailure() << std::hex << got << " for " << want;
    return ::testing::AssertionSuccess();
}

// Waits for the art's file read and applies it, so the picture shows the art, not its
// placeholder.
void ArtReady(const std::u16string& art) {
    HGrTexture texture = IFrameArtCacheFind(art.c_str());
    ASSERT_NE(texture, nullptr);
    IGrTexturePrepare(IGrTextureGet(texture));
    ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(texture)));
    ASSERT_TRUE(IGrTextureGet(texture)->m_data->m_valid);
}

// The screen of the pictures, in root units that fit 683 x 512 (1024 x 768 pixels at 144
// DPI): a backdrop, a frame of four coloured layers, a nine-part grid, a text, a half-opaque
// panel holding a half-opaque child, and two boxes at the bottom.
void BuildScreen(ScreenScene& scene, const std::u16string& art) {
    scene.Layers(0, {0, 0}, {1024, 768}, {{0, 0xFF203040}});
    scene.Layers(0, {24, 280}, {200, 200}, {{0, 0xFFC03030}, {1, 0xFF30A030}, {4, 0xFF3050D0}, {6, 0xFFE0E0E0}});
    scene.Frame(0, 0, {250, 300}, {160, 180}, [art](uint32_t id, const FrameBuildContentMsg& msg) {
        if (msg.layers & 1u << 4) {
            const float rect[4] = {0, 0, msg.width, msg.height};
            // Blended as the other quads are, so the device keeps the frames' order among them.
            FrameSetContentArtGrid(id, rect, art.c_str(), {32, 32}, GR_TEXOP_BLEND, 0, 4, nullptr);
        }
    });
    scene.Frame(0, 0, {24, 150}, {400, 110}, [](uint32_t id, const FrameBuildContentMsg& msg) {
        if (msg.layers & 1u << 6) {
            const float rect[4] = {0, 0, msg.width, msg.height};
            FrameSetContentText(id, u"The quick brown fox jumps over the lazy dog.", -1, rect, 0, 0, 0, 0, nullptr,
                                nullptr, 6);
        }
    });
    uint32_t panel = scene.Layers(0, {440, 260}, {220, 220}, {{0, 0xFFFFFFFF}});
    FrameSetOpacity(panel, 0.5f);
    uint32_t child = scene.Layers(panel, {40, 40}, {140, 140}, {{0, 0xFFFF8000}});
    FrameSetOpacity(child, 0.5f);
    scene.Layers(0, {460, 30}, {200, 100}, {{0, 0xFFE0C060}, {4, 0xFF402000}});
    scene.Layers(0, {24, 30}, {200, 100}, {{0, 0xFF60C0E0}});
}

void DrawScreenAt(uint32_t dpi, const std::string& reference) {
    FrameTestRegisterFonts();
    TestScreenParams params;
    params.width = 1024;
    params.height = 768;
    params.dpi = dpi;
    params.sized = false;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    {
        ScreenScene scene;
        const std::u16string art = scene.WriteArt("grid.tga", GridArt(), {32, 32});
        FrameSetDpiScaling(true, 0);
        screen.SetDpi(dpi, dpi);
        screen.SetClientSize(1024, 768);
        BuildScreen(scene, art);
        screen.Tick();
        ASSERT_NO_FATAL_FAILURE(ArtReady(art));
        screen.Tick();
        screen.ExpectPicture(Reference(reference), CHANNEL_TOLERANCE, MAX_DIFFERING);
    }
}

}  // namespace

TEST_SCREEN(FrameScreenPictureTest, LayersGridTextAndNestedOpacityAt96Dpi) {
    DrawScreenAt(96, "screen96");
}

TEST_SCREEN(FrameScreenPictureTest, LayersGridTextAndNestedOpacityAt144Dpi) {
    DrawScreenAt(144, "screen144");
}

// Siblings are drawn layer by layer: every sibling's layer 0 goes in one call before any of
// their layer-1 models, so where a later sibling's layer 0 overlaps an earlier one's layer
// 1, the layer 1 shows.
TEST_SCREEN(FrameScreenDrawing, SiblingsLayerZeroLiesUnderEverySiblingsLayerOne) {
    TestScreenParams params;
    params.width = 1024;
    params.height = 768;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    ScreenScene scene;
    scene.Layers(0, {100, 100}, {200, 200}, {{0, 0xFF808080}, {1, 0xFFC02020}});
    scene.Layers(0, {200, 150}, {200, 200}, {{0, 0xFF2020C0}});
    screen.Tick();
    auto pixel = [&screen](uint32_t x, uint32_t yUp) {
        return screen.Picture()[(size_t)(screen.Height() - 1 - yUp) * screen.Width() + x];
    };
    // The first frame's layer 1 over the second frame's layer 0, which covers the first's layer 0.
    EXPECT_TRUE(Near(pixel(250, 200), 0xFFC02020));
    EXPECT_TRUE(Near(pixel(296, 150), 0xFF2020C0));
    EXPECT_TRUE(Near(pixel(350, 200), 0xFF2020C0));
    EXPECT_TRUE(Near(pixel(104, 200), 0xFF808080));
}

// A modal frame's veil: a quad of black over the frame's rect, over everything drawn before
// the frame and under its own layers, rising from nothing to 51 of 255 in a quarter of a
// second. The frames here fill only an inset panel, so the veil shows in the band around it;
// the backdrop's layer 1 lies over its layer 0 and under the veil.
namespace {

constexpr uint32_t BACKDROP = 0xFF203040;
constexpr uint32_t BACKDROP_OVER = 0xFF806040;
constexpr uint32_t PANEL = 0xFF2060A0;

uint32_t VeilAlpha(uint32_t frameId) {
    HGrModel veil = IFrameContentGetVeilModel(IFrameGet(frameId));
    return veil ? IGrModelGet(veil)->m_submodel[0].m_color >> 24 : 0;
}

// One unit a pixel, from the bottom-left.
uint32_t PixelUp(const TestScreen& screen, uint32_t x, uint32_t yUp) {
    return screen.Picture()[(size_t)(screen.Height() - 1 - yUp) * screen.Width() + x] | 0xFF000000;
}

}  // namespace

TEST_SCREEN(FrameScreenVeil, AModalFramesVeilDarkensItsRectOnceRisen) {
    TestScreenParams params;
    params.width = 1024;
    params.height = 768;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    ScreenScene scene;
    scene.Layers(0, {0, 0}, {1024, 768}, {{0, BACKDROP}, {1, BACKDROP_OVER}});
    const uint32_t modal = scene.Layers(0, {120, 20}, {440, 120}, {{0, 0}, {4, PANEL}}, FRAME_STYLE_MODAL);
    // The first tick draws the veil as far as it has risen: faint, yet by its own alpha.
    screen.Tick();
    const uint32_t rising = VeilAlpha(modal);
    EXPECT_GT(rising, 0u);
    EXPECT_LT(rising, 51u);
    EXPECT_TRUE(Near(PixelUp(screen, 123, 80), TestGrOver(0xFF000000, rising, BACKDROP_OVER)));
    screen.Advance(0.5f);
    EXPECT_EQ(VeilAlpha(modal), 51u);
    EXPECT_TRUE(Near(PixelUp(screen, 100, 80), BACKDROP_OVER));
    EXPECT_TRUE(Near(PixelUp(screen, 300, 80), PANEL));
    EXPECT_TRUE(Near(PixelUp(screen, 123, 80), TestGrOver(0xFF000000, 51, BACKDROP_OVER)));
}

// A clipping modal frame's veil lies on the frame's rect as its layer 0 does, not stretched
// over its parent's clip.
TEST_SCREEN(FrameScreenVeil, AClippingModalFramesVeilStaysOnItsRect) {
    TestScreenParams params;
    params.width = 1024;
    params.height = 768;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    ScreenScene scene;
    scene.Layers(0, {0, 0}, {1024, 768}, {{0, BACKDROP}});
    scene.Layers(0, {120, 20}, {440, 120}, {{0, 0}, {4, PANEL}}, FRAME_STYLE_MODAL | FRAME_STYLE_CLIP);
    screen.Advance(0.5f);
    const uint32_t veiled = TestGrOver(0xFF000000, 51, BACKDROP);
    EXPECT_TRUE(Near(PixelUp(screen, 100, 80), BACKDROP));
    EXPECT_TRUE(Near(PixelUp(screen, 600, 400), BACKDROP));
    EXPECT_TRUE(Near(PixelUp(screen, 123, 80), veiled));
    EXPECT_TRUE(Near(PixelUp(screen, 300, 80), PANEL));
}

// Capture mode: a session recorded by one process and played back by another in a folder
// holding "Capture" leaves one BMP a drawn frame there, the last one what the session drew.
namespace {

constexpr unsigned CAPTURE_TICKS = 4;
constexpr uint32_t CAPTURE_WIDTH = 640;
constexpr uint32_t CAPTURE_HEIGHT = 480;

// Named by the parent in the environment, which both children inherit.
std::filesystem::path CaptureRoot() {
    const char* root = getenv("FRSCREEN_CAPTURE_ROOT");
    return root ? root : "";
}

// Both runs start the same interface; the root is 792 x 594 units at 640 x 480 pixels.
void StartCaptureScene() {
    ScreenScene::Layers(0, {0, 0}, {792, 594}, {{0, 0xFF103050}});
    ScreenScene::Layers(0, {100, 100}, {300, 200}, {{0, 0xFFD04020}, {4, 0xFF20D040}});
    ScreenScene::Layers(0, {450, 300}, {200, 150}, {{0, 0xFFE0E0E0}});
}

void RecordSession() {
    TestScreenParams params;
    params.width = CAPTURE_WIDTH;
    params.height = CAPTURE_HEIGHT;
    params.recordFile = (CaptureRoot() / "session.rtve").string();
    params.start = StartCaptureScene;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    screen.Tick(CAPTURE_TICKS);
    std::vector<uint32_t> picture = screen.Picture();
    TestWriteFile(CaptureRoot() / "last.argb", std::string((const char*)picture.data(), picture.size() * 4));
}

void ReplaySession() {
    const std::filesystem::path run = CaptureRoot() / "run";
    std::filesystem::create_directories(run / "Capture");
    ASSERT_EQ(chdir(run.c_str()), 0);
    TestScreenParams params;
    params.width = CAPTURE_WIDTH;
    params.height = CAPTURE_HEIGHT;
    params.playbackFile = (CaptureRoot() / "session.rtve").string();
    params.start = StartCaptureScene;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    screen.RunToEnd(100);
}

uint32_t LittleEndian(const std::string& bytes, size_t at, unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value |= (uint32_t)(uint8_t)bytes[at + i] << (8 * i);
    return value;
}

}  // namespace

TEST(FrameScreenCapture, APlaybackWithACaptureFolderWritesEveryDrawnFrameAsABmp) {
    setenv("FRSCREEN_CAPTURE_ROOT", (::testing::TempDir() + "FrScreenCapture-" + std::to_string(getpid())).c_str(), 0);
    // Each child runs this body again up to its own part: nothing here may undo a child's work.
    const std::filesystem::path root = CaptureRoot();
    std::filesystem::create_directories(root);
    TestScreenRunAlone(RecordSession);
    TestScreenRunAlone(ReplaySession);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root / "run" / "Capture"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (unsigned i = 0; i < CAPTURE_TICKS; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "%08u.bmp", i);
        expected.push_back(name);
    }
    ASSERT_EQ(names, expected);

    // 24-bit rows of 640 pixels need no padding.
    const size_t pixelBytes = (size_t)CAPTURE_WIDTH * CAPTURE_HEIGHT * 3;
    std::string last;
    for (const std::string& name : names) {
        std::string bmp = TestReadFile((root / "run" / "Capture" / name).string());
        ASSERT_GE(bmp.size(), 54u) << name;
        EXPECT_EQ(bmp.substr(0, 2), "BM") << name;
        EXPECT_EQ(LittleEndian(bmp, 18, 4), CAPTURE_WIDTH) << name;
        EXPECT_EQ(LittleEndian(bmp, 28, 2), 24u) << name;
        const uint32_t offset = LittleEndian(bmp, 10, 4);
        ASSERT_EQ(bmp.size(), offset + pixelBytes) << name;
        last = bmp;
    }

    // The last file is the picture the recorded session drew on its last tick.
    const std::string screen = TestReadFile((root / "last.argb").string());
    ASSERT_EQ(screen.size(), (size_t)CAPTURE_WIDTH * CAPTURE_HEIGHT * 4);
    const int32_t height = (int32_t)LittleEndian(last, 22, 4);
    ASSERT_EQ(height < 0 ? -height : height, (int32_t)CAPTURE_HEIGHT);
    const uint32_t offset = LittleEndian(last, 10, 4);
    size_t differing = 0;
    for (uint32_t y = 0; y < CAPTURE_HEIGHT; ++y) {
        // A positive height stores the bottom row first.
        const uint32_t row = height > 0 ? CAPTURE_HEIGHT - 1 - y : y;
        for (uint32_t x = 0; x < CAPTURE_WIDTH; ++x) {
            const uint8_t* bgr = (const uint8_t*)last.data() + offset + ((size_t)row * CAPTURE_WIDTH + x) * 3;
            uint32_t argb;
            memcpy(&argb, screen.data() + ((size_t)y * CAPTURE_WIDTH + x) * 4, 4);
            for (unsigned c = 0; c < 3; ++c)
                if (abs((int)bgr[c] - (int)(argb >> (8 * c) & 255)) > 2) {
                    ++differing;
                    break;
                }
        }
    }
    EXPECT_EQ(differing, 0u);
    // And it shows the scene: the green layer inside the red one, on the backdrop.
    auto at = [&](uint32_t x, uint32_t yFromTop) {
        const uint32_t row = height > 0 ? CAPTURE_HEIGHT - 1 - yFromTop : yFromTop;
        const uint8_t* bgr = (const uint8_t*)last.data() + offset + ((size_t)row * CAPTURE_WIDTH + x) * 3;
        return (uint32_t)bgr[2] << 16 | (uint32_t)bgr[1] << 8 | bgr[0];
    };
    EXPECT_TRUE(Near(at(200, 320), 0x20D040));
    EXPECT_TRUE(Near(at(84, 320), 0xD04020));
    EXPECT_TRUE(Near(at(20, 20), 0x103050));
    std::filesystem::remove_all(root);
}
