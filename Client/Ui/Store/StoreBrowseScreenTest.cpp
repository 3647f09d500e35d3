// The store's browsing pages on a whole screen (TestScreen, llvmpipe) against committed
// pictures (MG_UPDATE_PICTURES=1 writes them): the promotion page, a skill pack's details
// with its skill list open, and the start page with its banner and featured tiles, from
// fixture arts and texts of the test's own.

#include "Client/Ui/Store/StoreCategoryPage.h"
#include "Client/Ui/Store/StoreDetails.h"
#include "Client/Ui/Store/StorePromoPage.h"
#include "Client/Ui/Store/StoreSkillList.h"

#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Download/DnApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreFile.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Client/Ui/Store/StoreShopReply.h"
#include "Client/Ui/Store/StoreTile.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrMessage.h"

#include <algorithm>
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

namespace {

using namespace uictltest;

std::string StoreReference(const char* name) {
    return std::string(MG_UI_STORE_TEST_DATA) + "/" + name + ".png";
}

constexpr uint32_t PACK_ROW = 27;
constexpr uint32_t ICON_FILE = 400100;
constexpr uint32_t BACKDROP_FILE = 400101;

// The icon overlays, 56 x 56 images along the rows, see-through but for image 0's light
// rim and image 2's (the elite one's) gold band inside it.
std::vector<uint32_t> Overlays() {
    std::vector<uint32_t> texels(256 * 128, 0);
    auto within = [](uint32_t x, uint32_t y, uint32_t from, uint32_t to) {
        auto edge = [&](uint32_t v) { return (v >= from && v < to) || (v >= 56 - to && v < 56 - from); };
        return (edge(x) && y >= from && y < 56 - from) || (edge(y) && x >= from && x < 56 - from);
    };
    for (uint32_t y = 0; y < 56; ++y)
        for (uint32_t x = 0; x < 56; ++x) {
            if (within(x, y, 0, 4))
                texels[y * 256 + x] = 0xFFD0D0D0;
            if (within(x, y, 4, 12))
                texels[y * 256 + 112 + x] = 0xFFE6B932;
        }
    return texels;
}

struct BrowseArchive {
    BrowseArchive() {
        // The pictures are in the archive already: nothing is downloaded.
        DownloadSetMode(false);
        data.MakeFolder("StoreBrowseScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, STORE_ART_PANEL0, Art({128, 128}, 0xFFC0A060, 0xFF302818), {128, 128});
        WriteArt(a, STORE_ART_HOVER_GLOW, Art({32, 32}, 0xFFFFFFFF, 0xFF808080), {32, 32});
        WriteArt(a, STORE_ART_PROMO_PICTURE, Art({256, 256}, 0xFFE0C040, 0xFF804020), {256, 256});
        WriteArt(a, STORE_ART_PROMO_BULLET, Art({32, 32}, 0xFF202020, 0xFF40C0E0), {32, 32});
        WriteArt(a, STORE_ART_PROMO_BANNER, Art({1024, 256}, 0xFFFFFFFF, 0xFF204080), {1024, 256});
        WriteArt(a, STORE_ART_PROMO_TILE, Art({32, 32}, 0xFF000000, 0xFFE04040), {32, 32});
        WriteArt(a, STORE_ART_PROMO_FRAME, Art({256, 256}, 0xFF806040, 0xFF201810), {256, 256});
        WriteArt(a, STORE_ART_BAND, Art({256, 64}, 0xFF404040, 0xFF60A060, 4), {256, 64});
        WriteArt(a, STORE_ART_TILE_ARROW, Art({16, 16}, 0xFFFFFFFF, 0xFF40C040), {16, 16});
        WriteArt(a, STORE_ART_SKILL_OVERLAYS, Overlays(), {256, 128});
        // The skill list's dialog chrome.
        WriteArt(a, UI_CTL_DLG_ART_BUTTONS, Art({128, 16}, 0xFF101010, 0, 8), {128, 16});
        WriteArt(a, UI_CTL_DLG_ART_BORDER, Art({128, 128}, 0xFFE0E0E0, 0xFF404850), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_TITLE, Art({128, 32}, 0xFFC0A060, 0xFF605030), {128, 32});
        for (uint32_t body : {UI_CTL_DLG_ART_BODY_FIXED, UI_CTL_DLG_ART_BODY_BOTH, UI_CTL_DLG_ART_BODY_HEIGHT,
                              UI_CTL_DLG_ART_BODY_WIDTH, UI_CTL_DLG_ART_BODY_TINTED})
            WriteArt(a, body, Art({128, 128}, 0xFF8080A0, 0xF0202830), {128, 128});
        WriteArt(a, ICON_FILE, Art({64, 64}, 0xFF000000, 0xFF6080E0), {64, 64});
        WriteArt(a, BACKDROP_FILE, Art({32, 32}, 0xFF181410, 0xFF181410), {32, 32});
        if (const ConstStoreItem* pack = ConstStoreFindItem(PACK_ROW); pack && pack->previewFiles[2])
            WriteArt(a, pack->previewFiles[2], Art({256, 256}, 0xFFFFFFFF, 0xFF8040A0), {256, 256});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

CTestTextFileLoader s_loader;
std::u16string s_path;
std::vector<std::u16string> s_strings;

void LoadTexts() {
    constexpr uint32_t strings = 100000;
    s_path = TestArchivePath(1000);
    s_strings.assign(strings, u"");
    const std::pair<uint32_t, const char16_t*> texts[] = {
        {63737, u"A new adventure"}, {75236, u"Limited offer"}, {75240, u"Only today"},
        {63494, u"What you get"},    {63611, u"A campaign"},    {63728, u"New lands"},
        {63729, u"New skills"},      {63438, u"New heroes"},    {63731, u"Price shown"},
        {63730, u"Terms apply"},     {63736, u"Get it now"},    {63735, u"Fine print"},
        {353, u"Skills in this pack"}, {57818, u"Common"},      {2041, u"Warrior"},
        {2042, u"Ranger"},           {2043, u"Monk"},           {54218, u"Show skills"},
        {32948, u"Add to cart"},
        {54219, u"%str1%: %num3% skills, %num4% of them core skills and %num5% of the campaign."},
        {51663, u"Skill pack"},
        {73491, u"Welcome to the store"}, {73493, u"Featured items"}, {73492, u"See more"},
        {94066, u"This week's offer"}, {80950, u"Buy now"}, {33142, u"$%str1%"},
        {32943, u"Upgrades"}, {32944, u"Campaigns"},
    };
    for (const auto& text : texts) {
        ASSERT_LT(text.first, strings);
        s_strings[text.first] = text.second;
    }
    // Every row's name: "Item" and its row.
    for (uint32_t row = 0; row < STORE_ITEMS; ++row)
        if (const ConstStoreItem* item = ConstStoreGetItem(row); item->name < strings && s_strings[item->name].empty())
            s_strings[item->name] = u"Item " + std::u16string(1, (char16_t)(u'A' + row % 26));
    std::vector<const char16_t*> pointers;
    for (const std::u16string& text : s_strings)
        pointers.push_back(text.c_str());
    CtlTestLoadStrings(&s_loader, s_path, pointers.data(), strings, strings);
}

uint32_t Root() {
    return IFrameGetId(IFrameGetRoot());
}

uint32_t Make(FrameProc proc, float x, float y, float w, float h) {
    uint32_t frame = FrameCreate(Root(), 0, 0, proc, 0, nullptr);
    FrameSetRect(frame, {x, y}, {w, h});
    return frame;
}

void WaitArts(std::initializer_list<uint32_t> files) {
    for (uint32_t file : files)
        ASSERT_NO_FATAL_FAILURE(ArtReady(file)) << file;
}

void ListReady(HandleRec* list) {
    ASSERT_NE(list, nullptr);
    HGrTexture page = IFrameImageListGetPage(list, 0, 0);
    ASSERT_NE(page, nullptr);
    IGrTexturePrepare(IGrTextureGet(page));
    ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(page)));
}

// Waits for a picture made through the store's material: its texture is shared by file name.
void PictureReady(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, 48);
    ASSERT_NE(texture, nullptr);
    IGrTexturePrepare(IGrTextureGet(texture));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture))) << fileId;
    HandleClose(texture);
}

TEST_SCREEN(StoreBrowseScreenTest, ThePromotionPage) {
    BrowseArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    Make(StorePromoPageProc, 20, 20, 600, 440);
    screen.Tick(2);
    WaitArts({STORE_ART_PANEL0, STORE_ART_PROMO_BANNER, STORE_ART_PROMO_TILE, STORE_ART_PROMO_FRAME, STORE_ART_BAND});
    ASSERT_NO_FATAL_FAILURE(PictureReady(STORE_ART_PROMO_PICTURE));
    ASSERT_NO_FATAL_FAILURE(PictureReady(STORE_ART_PROMO_BULLET));
    screen.Advance(0.5f);
    screen.ExpectPicture(StoreReference("store-promotion-page"), 3, 64);
    screen.Quit();
}

TEST_SCREEN(StoreBrowseScreenTest, ASkillPacksDetailsWithItsListOpen) {
    BrowseArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    // The dialog chrome reads its keys in the preferences.
    PrefInit();
    // Core and campaign skills of three professions, one of them elite.
    std::vector<ConstSkillData> rows(SKILLS, ConstSkillData{});
    const uint32_t skills[][3] = {{61, 0, 1}, {62, 1, 1}, {63, 1, 1}, {64, 1, 2}, {65, 1, 3}, {66, 1, 3}, {67, 1, 3}};
    const char16_t* names[] = {u"Battle cry", u"Sever", u"Hamstring", u"Aim", u"Heal", u"Bless", u"Smite"};
    for (const auto& s : skills) {
        rows[s[0]].id = s[0];
        rows[s[0]].chapter = s[1];
        rows[s[0]].profession = (uint8_t)s[2];
        rows[s[0]].group = 1;
        rows[s[0]].icon = ICON_FILE;
    }
    rows[63].flags = SKILLFLAG_ELITE;
    CharCliSkillSetTable(rows.data(), SKILLS);
    uint32_t page = Make(StoreDetailsPage, 20, 20, 600, 440);
    FrameSendMessage(page, STORE_DETAILS_MSG_SHOW, PACK_ROW, 0);
    uint32_t list = FrameGetChild(page, STORE_DETAILS_CHILD_SKILLS);
    ASSERT_NE(list, 0u);
    for (unsigned i = 0; i < sizeof(skills) / sizeof(skills[0]); ++i) {
        FrameTextDecoded decoded = {(int32_t)(1u << 24 | skills[i][2] << 16 | skills[i][0]), names[i]};
        IFrameSendMessage(IFrameGet(list), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    }
    FrameNotify(FrameGetChild(page, STORE_DETAILS_CHILD_SKILLS_TOGGLE), FRAME_NOTIFY_EX, 0, 0);
    ASSERT_TRUE(FrameIsVisible(list));
    screen.Advance(0.3f);
    ASSERT_NO_FATAL_FAILURE(ListReady(IStoreSkillLineGetOverlays()));
    ASSERT_NO_FATAL_FAILURE(PictureReady(STORE_ART_TILE_ARROW));
    if (const ConstStoreItem* pack = ConstStoreFindItem(PACK_ROW); pack && pack->previewFiles[2]) {
        ASSERT_NO_FATAL_FAILURE(PictureReady(pack->previewFiles[2]));
    }
    screen.Advance(0.5f);
    WaitArts({ICON_FILE});
    screen.Advance(0.2f);
    screen.ExpectPicture(StoreReference("store-skill-pack-details"), 3, 64);
    CharCliSkillSetTable(nullptr, 0);
    PrefShutdown();
    screen.Quit();
}

// Every row priced in currency 1, the cart the pages find through the store's broadcast.
StoreShopCart s_cart;
void AnswerCart(void*, uint32_t, uintptr_t, uintptr_t lparam) {
    if (lparam)
        *(StoreShopCart**)lparam = &s_cart;
}

// Every picture a row names, each its own shade.
void WriteRowPictures(HArchive a, std::vector<uint32_t>* files) {
    for (uint32_t row = 0; row < STORE_ITEMS; ++row) {
        const ConstStoreItem* item = ConstStoreGetItem(row);
        for (uint32_t id : {item->picture, item->previewFiles[0], item->previewFiles[1], item->previewFiles[2]}) {
            if (!id || std::find(files->begin(), files->end(), id) != files->end())
                continue;
            files->push_back(id);
            const uint32_t shade = 0xFF000000 | (0x40 + row * 37 % 0xA0) << 16 | (0x60 + row * 53 % 0x90) << 8 | 0xA0;
            WriteArt(a, id, Art({256, 256}, 0xFFF0F0F0, shade), {256, 256});
        }
    }
}

// Every row priced, answered as the store's cart; every row's picture in the archive.
class PricedWorld {
public:
    explicit PricedWorld(BrowseArchive* archive) {
        WriteRowPictures(archive->data.Get(), &m_files);
        WriteArt(archive->data.Get(), 369093, Art({512, 128}, 0xFFFFFFFF, 0xFF803060), {512, 128});
        WriteArt(archive->data.Get(), 296965, Art({64, 64}, 0xFF000000, 0xFFC0C040), {64, 64});
        FileArchiveWaitCommitted(archive->data.Get());
    }
    void Price() {
        StoreShopCartInit(&s_cart);
        StoreCatalogReply reply = {};
        reply.currency = 1;
        for (uint32_t row = 0; row < STORE_ITEMS && reply.itemCount < NET_SHOP_CATALOG_SLOTS; ++row) {
            const uint32_t code = StoreItemGetProductCode(row);
            bool listed = false;
            for (uint32_t i = 0; i < reply.itemCount; ++i)
                listed = listed || reply.productCode[i] == code;
            if (listed)
                continue;
            reply.productCode[reply.itemCount] = code;
            reply.price[1][reply.itemCount] = 9.99f;
            ++reply.itemCount;
        }
        StoreShopCartSetPrices(&s_cart, reply);
        FrameRegisterMessage(STORE_MSG_GET_CART, AnswerCart, nullptr);
    }
    // The tiles show their pictures once the files are read, as the store's prefetch finds.
    void ReadPictures(TestScreen& screen) {
        for (int pass = 0; pass < 2000; ++pass) {
            bool all = true;
            for (uint32_t id : m_files)
                all = StoreFileRequest(id, false) && all;
            if (all)
                break;
            screen.Tick();
        }
        screen.Advance(0.5f);
        for (uint32_t id : m_files)
            if (IStoreFileIsCached(id)) {
                ASSERT_NO_FATAL_FAILURE(PictureReady(id)) << id;
            }
    }
    void End() {
        FrameUnregisterMessage(STORE_MSG_GET_CART, AnswerCart, nullptr);
        StoreFileFreeAll();
        IStoreShopResetPrices();
    }
    std::vector<uint32_t> m_files;
};

TEST_SCREEN(StoreBrowseScreenTest, TheStartPageWithItsBannerAndFeaturedTiles) {
    BrowseArchive archive;
    PricedWorld world(&archive);
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    world.Price();
    Make(StoreStartPageProc, 20, 20, 700, 540);
    screen.Tick(2);
    ASSERT_NO_FATAL_FAILURE(world.ReadPictures(screen));
    ASSERT_NO_FATAL_FAILURE(PictureReady(369093));
    screen.Advance(0.5f);
    screen.ExpectPicture(StoreReference("store-start-page"), 3, 64);
    world.End();
    screen.Quit();
}

// An opaque picture over the whole screen, made first so that it draws first: the frames
// never clear the screen (the store's scene fills it), so a page sliding in would leave each
// frame's names and arrows behind.
void MakeBackdrop() {
    uint32_t backdrop = FrameCreate(Root(), 0, 0, CtlImgProc, 0, nullptr);
    const Vec2 size = FrameGetRootSize();
    FrameSetRect(backdrop, {0, 0}, size);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, BACKDROP_FILE);
    HGrMaterial material = StoreCreateArtMaterial(path, false);
    ASSERT_NE(material, nullptr);
    CtlImgSetTexture(backdrop, material, size, {1, 1}, {0, 0});
    HandleClose(material);
    ASSERT_NO_FATAL_FAILURE(PictureReady(BACKDROP_FILE));
}

// The campaign category's tiles, each its arrow, picture and name on its own line down the
// list, under the category's title.
TEST_SCREEN(StoreBrowseScreenTest, TheCategoryPageListsItsTilesUnderItsTitle) {
    BrowseArchive archive;
    PricedWorld world(&archive);
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    world.Price();
    ASSERT_NO_FATAL_FAILURE(MakeBackdrop());
    uint32_t page = Make(StoreCategoryPage, 20, 20, 400, 560);
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 1, 0);
    screen.Tick(2);
    ASSERT_NO_FATAL_FAILURE(world.ReadPictures(screen));
    ASSERT_NO_FATAL_FAILURE(PictureReady(STORE_ART_TILE_ARROW));
    const uint32_t list = IStoreCategoryPageGetList(page);
    ASSERT_NE(list, 0u);
    // The tiles stand one under another, none on another's place.
    std::vector<float> tops;
    for (uint32_t row = 0; row < STORE_ITEMS; ++row)
        if (uint32_t tile = CtlFrameListGetItemFrameId(list, row))
            tops.push_back(FrameGetFrameRect(tile).y1);
    ASSERT_GE(tops.size(), 3u);
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(std::adjacent_find(tops.begin(), tops.end()), tops.end()) << "two tiles share a line";
    screen.Advance(0.5f);
    screen.ExpectPicture(StoreReference("store-category-page"), 3, 64);
    world.End();
    screen.Quit();
}

}  // namespace
