// The loading screen on a whole screen (TestScreen, llvmpipe), each case in a process of its
// own: the device metric it holds, the progress figures reaching its texts at most every
// 100 ms and never after the fade, the snapshot that falls back to the picture without a
// map, and the screen against a committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Client/Ui/Loading/LdFrame.h"

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Client/Download/DnTrack.h"
#include "Client/Ui/Controls/UiCtlProgress.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Loading/LdTestTexts.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestScreen.h"

#include <string>

namespace {

using namespace uictltest;

constexpr uint32_t BAND_ART = 205453;

std::string Reference(const char* name) { return std::string(MG_UI_LOADING_TEST_DATA) + "/" + name + ".png"; }

// The first picture: four coloured bands; the top band art; the progress bar's skin 1.
struct LoadingArchive {
    LoadingArchive() {
        data.MakeFolder("LdFrameScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, LdFramePictureForNumber(0), Art({128, 64}, 0xFF202020, 0, 4), {128, 64});
        WriteArt(a, BAND_ART, Art({8, 32}, 0xFF603010, 0xFFA06020), {8, 32});
        std::vector<uint32_t> fill(256 * 16);
        for (uint32_t i = 0; i < fill.size(); ++i)
            fill[i] = (i % 256) < 180 ? 0xFF30A0E0 : 0;
        WriteArt(a, UI_CTL_PROGRESS_ART_ACTION_FILL_FIRST + 1, fill, {256, 16});
        WriteArt(a, UI_CTL_PROGRESS_ART_ACTION_OVERLAY, Art({32, 32}, 0xFFD0D0D0, 0), {32, 32});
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
    for (int32_t style : {0, 2, 8})
        FrameRegisterTextStyle(style, 0, 0, 0xFFF0F0F0, nullptr);
}

void TextureReady(uint32_t fileId, uint32_t flags) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, flags);
    IGrTexturePrepare(IGrTextureGet(texture));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture))) << fileId;
    HandleClose(texture);
}

std::u16string Coded(uint32_t frame) {
    TArray<char16_t> coded;
    CtlTextGetCodedText(frame, &coded);
    return coded.Count() ? std::u16string(coded.Ptr()) : std::u16string();
}

std::u16string Expected(uint32_t textId, std::initializer_list<uint32_t> numbers) {
    std::vector<TextArg> args;
    unsigned slot = TEXT_PARAM_NUM1;
    for (uint32_t n : numbers)
        args.emplace_back(slot++, n);
    TArray<char16_t> coded;
    TextEncodeString(&coded, textId, args.data(), (unsigned)args.size());
    coded.Add(0);
    return coded.Ptr();
}

DownloadProgress Progress(uint32_t stamp, unsigned stage, uint64_t kb, uint32_t files) {
    DownloadProgress p = {};
    p.changeCode = stamp;
    p.kind = stage;
    p.bytes = kb * 1024;
    p.rate = 2048;
    p.percent = 40;
    p.filesRemaining = files;
    return p;
}

uint32_t MakeLoading(uint32_t mapId, uint32_t snapshot) {
    LdFrameInfo info = {mapId, snapshot, 0};
    return FrameCreate(0, FRAME_STYLE_FILL, 0, LdFrameProc, (uintptr_t)&info, nullptr);
}

bool s_addressKnown;
bool Address(NetAddr* addr) {
    if (!s_addressKnown)
        return false;
    AddrFromString(addr, u"127.0.0.1:6112", 0);
    return true;
}

TEST_SCREEN(LdFrameScreenTest, HoldsMetricThreeAtSixtyAndRestoresIt) {
    LoadingArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LdTestTexts texts;
    texts.Load();
    GrDeviceSetModeMetric(nullptr, 2, 3, 25);
    uint32_t frame = MakeLoading(0, 0);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 0, 3), 60u);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 2, 3), 60u);
    EXPECT_EQ(LdFrameGetFrame(), frame);
    FrameDestroy(frame);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 0, 3), 25u);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 2, 3), 25u);
    EXPECT_EQ(LdFrameGetFrame(), 0u);
    screen.Quit();
}

TEST_SCREEN(LdFrameScreenTest, ProgressReachesTheTextsAtMostEveryHundredMsAndNotAfterTheFade) {
    LoadingArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LdTestTexts texts;
    texts.Load();
    // The figures come from the calls below alone.
    LdFrameSetProgressSource([](DownloadProgress* out) { *out = Progress(0, 0, 0, 0); });
    uint32_t frame = MakeLoading(0, 0);
    uint32_t text = FrameGetChild(frame, LD_FRAME_CHILD_PROGRESS_TEXT);
    uint32_t files = FrameGetChild(frame, LD_FRAME_CHILD_FILES_TEXT);
    EXPECT_EQ(Coded(text), Expected(680, {}));
    EXPECT_EQ(Coded(files), Expected(680, {}));

    uint32_t now = 50000;
    ILdFrameTick(Progress(1, 2, 1536, 12), now);
    EXPECT_EQ(Coded(text), Expected(682, {1, 5, 2}));
    EXPECT_EQ(Coded(files), Expected(686, {12}));
    uint32_t value = 0;
    FrameSendMessage(FrameGetChild(frame, LD_FRAME_CHILD_PROGRESS), CTL_PROGRESS_MSG_GET_VALUE, 0, (uintptr_t)&value);
    EXPECT_GT(value, 0u);

    // A change within 100 ms waits; the same stamp later changes nothing.
    ILdFrameTick(Progress(2, 2, 999, UINT32_MAX), now + 60);
    EXPECT_EQ(Coded(text), Expected(682, {1, 5, 2}));
    ILdFrameTick(Progress(1, 2, 999, UINT32_MAX), now + 200);
    EXPECT_EQ(Coded(text), Expected(682, {1, 5, 2}));
    ILdFrameTick(Progress(2, 2, 999, UINT32_MAX), now + 200);
    EXPECT_EQ(Coded(text), Expected(681, {999, 2}));
    EXPECT_EQ(Coded(files), Expected(1, {}));  // unknown count

    FrameSendMessage(frame, LD_FRAME_MSG_FADE_OUT, 0, 0);
    ILdFrameTick(Progress(3, 4, 0, 0), now + 400);
    EXPECT_EQ(Coded(text), Expected(681, {999, 2}));
    screen.Advance(2.0f);
    EXPECT_TRUE(FrameIsValid(frame));
    EXPECT_LT(FrameGetOpacity(frame), 0.01f);
    FrameDestroy(frame);
    screen.Quit();
}

TEST_SCREEN(LdFrameScreenTest, ServerAddressShowsOnceKnown) {
    LoadingArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LdTestTexts texts;
    texts.Load();
    LdFrameSetAddressSource(Address);
    uint32_t frame = MakeLoading(0, 0);
    uint32_t server = FrameGetChild(frame, LD_FRAME_CHILD_SERVER);
    ILdFrameTick(Progress(1, 0, 0, 0), 1000);
    EXPECT_FALSE(FrameIsShown(server));
    s_addressKnown = true;
    ILdFrameTick(Progress(1, 0, 0, 0), 1000);
    EXPECT_TRUE(FrameIsShown(server));
    EXPECT_EQ(Coded(server), std::u16string(TextBuildCodedArgs(8, {{TEXT_PARAM_STR1, u"127.0.0.1"}})));
    FrameDestroy(frame);
    LdFrameSetAddressSource(nullptr);
    screen.Quit();
}

TEST_SCREEN(LdFrameScreenTest, SnapshotWithoutAMapFallsBackToThePictureWithALogLine) {
    LoadingArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LdTestTexts texts;
    texts.Load();
    struct Case {
        uint32_t mapId, snapshot;
        bool logged;
    };
    const Case cases[] = {{7, 1, true}, {855, 1, false}, {7, 0, false}, {900, 0, true}};
    for (const Case& c : cases) {
        TestLogLines log;
        uint32_t frame = MakeLoading(c.mapId, c.snapshot);
        EXPECT_EQ(!log.ReadErrors().empty(), c.logged) << c.mapId << " " << c.snapshot;
        screen.Tick();
        // The picture is there: the client's middle is the picture's middle.
        FrameBox rect = FrameGetClientRect(FrameGetChild(frame, LD_FRAME_CHILD_PICTURE));
        Vec2 middle = CtlImgClientToPicture(FrameGetChild(frame, LD_FRAME_CHILD_PICTURE),
                                            {(rect.x1 - rect.x0) / 2, (rect.y1 - rect.y0) / 2});
        EXPECT_NEAR(middle.x, 0.5f, 0.01f) << c.mapId;
        EXPECT_NEAR(middle.y, 0.5f, 0.01f) << c.mapId;
        // A map id naming no map has no name either.
        EXPECT_EQ(Coded(FrameGetChild(frame, LD_FRAME_CHILD_MAP_NAME)).empty(), c.mapId >= 880) << c.mapId;
        FrameDestroy(frame);
    }
    screen.Quit();
}

// With a map loaded the still is the map drawn from its preview camera, read back: no line
// from the screen (the default map logs its missing file), and the screen's middle shows the
// map rather than the map's loading picture.
TEST_SCREEN(LdFrameScreenTest, SnapshotOfTheLoadedMapReplacesThePicture) {
    LoadingArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LdTestTexts texts;
    texts.Load();
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));  // the default map
    auto middle = [&](uint32_t snapshot, bool* logged) {
        TestLogLines log;
        uint32_t frame = MakeLoading(7, snapshot);
        screen.Tick();
        TextureReady(LdFramePictureForNumber(0), 0x10);
        screen.Advance(0.2f);
        for (const std::string& line : log.ReadErrors())
            *logged = *logged || line.find("LdFrame") != std::string::npos;
        std::vector<uint32_t> picture = screen.Picture();
        FrameDestroy(frame);
        return picture.empty() ? 0u : picture[picture.size() / 2 + screen.Width() / 2];
    };
    bool logged = false;
    const uint32_t fromPicture = middle(0, &logged);
    EXPECT_FALSE(logged);
    const uint32_t fromSnapshot = middle(1, &logged);
    EXPECT_FALSE(logged);
    EXPECT_NE(fromSnapshot, fromPicture) << std::hex << fromSnapshot;
    MapDestroy();
    screen.Quit();
}

TEST_SCREEN(LdFrameScreenTest, LoadingScreenOverItsPicture) {
    LoadingArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    RegisterFont();
    LdTestTexts texts;
    texts.Load();
    // The map's name in the middle of the band; the form places what the layout does not.
    const FrameFormControl controls[] = {
        {LD_FRAME_CHILD_MAP_NAME, 0, 80, 640, 40, (int32_t)(FRAME_FORM_CODE_CONTROL | FRAME_FORM_ANCHOR_TOP), 0, 0}};
    FrameRegisterForm(0, u"Loading", 640, 480, 1, controls);
    LdFrameSetProgressSource([](DownloadProgress* out) { *out = Progress(1, 2, 1536, 12); });
    uint32_t frame = MakeLoading(0, 0);
    screen.Tick();
    ASSERT_NO_FATAL_FAILURE(TextureReady(LdFramePictureForNumber(0), 0x10));
    ASSERT_NO_FATAL_FAILURE(TextureReady(BAND_ART, 0x30));
    ASSERT_NO_FATAL_FAILURE(TextureReady(UI_CTL_PROGRESS_ART_ACTION_FILL_FIRST + 1, 0x30));
    texts.loader.FindFile(texts.path)->present = true;
    screen.Advance(0.5f);
    screen.ExpectPicture(Reference("loading-screen"), 3, 64);
    FrameDestroy(frame);
    LdFrameSetProgressSource(nullptr);
    screen.Quit();
}

}  // namespace
