// Player composites over composite data written for the test and real texture files in the
// archive: the parts chosen by the appearance, their painting into the model's blit textures
// (decoded and compared with the same colour adjustment run on a plain texture), items over
// the parts, the special costume ids, appearance changes, tabards and the summary.

#include "Client/Composite/CpsPlayer.h"

#include "Client/Char/CharData.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsItem.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Engine/Model/ModelTime.h"
#include "Client/Composite/CpsTestWorld.h"
#include "Client/Composite/CpsTexture.h"
#include "Client/Const/Programmer/ConstCharAppearance.h"
#include "Client/Const/Programmer/ConstGuild.h"
#include "Client/Const/Tool/ConstColorHair.h"
#include "Client/Const/Tool/ConstColorSkin.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Model/ModelQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace CpsTest;

namespace {

constexpr unsigned PROFESSION = 1;
// Part textures: one colour each; masks are fully opaque (the whole part is dyed).
constexpr uint32_t FACE_ARMOUR = 0x7801, FACE_ARMOUR_MASK = 0x7803, FACE_SKIN = 0x7805, FACE_SKIN_MASK = 0x7807;
constexpr uint32_t HAIR_ARMOUR = 0x7811;
constexpr uint32_t BODY_SKIN = 0x7821;
constexpr uint32_t ITEM_ARMOUR = 0x7831;
constexpr uint32_t ITEM_SKIN = 0x7841;
constexpr uint32_t LATE_ARMOUR = 0x7851;  // only its low-resolution variant at first
constexpr uint32_t GREY = 0xFF808080, LIGHT = 0xFFC0C0C0, WHITE = 0xFFFFFFFF;

struct Ids {
    uint16_t faces[3][2] = {};
    uint16_t hair = 0, body[4] = {}, emblem = 0;
    uint16_t item = 0;         // type 15 (component 3): an armour texture, no masks
    uint16_t skinItem = 0;     // type 15 with header bit 11 and a skin texture, no mask
    uint16_t overlayItem = 0;  // type 17 (component 2), an overlay
    uint16_t lateItem = 0;     // type 15 whose skin texture is still downloading
    uint16_t foreignItem = 0;  // type 15 of profession 2
    uint16_t devItem = 0;      // type 15 with the DEV flag
    uint16_t bareItem = 0;     // type 15 without geometry
};

class CpsPlayerTest : public CpsTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CpsTestWorld::SetUp());
        GrTextureSetModificationLimit(0);
        for (uint32_t file : {FACE_ARMOUR, HAIR_ARMOUR, ITEM_ARMOUR})
            ASSERT_TRUE(Image(file, GREY));
        for (uint32_t file : {FACE_SKIN, BODY_SKIN, ITEM_SKIN})
            ASSERT_TRUE(Image(file, LIGHT));
        for (uint32_t file : {FACE_ARMOUR_MASK, FACE_SKIN_MASK})
            ASSERT_TRUE(Image(file, WHITE));
        ASSERT_TRUE(TestModelWriteArchive(LATE_ARMOUR + 1, 0, GrTestImageFile({256, 256}, GREY)));
    }
    void TearDown() override {
        GrTextureSetModificationLimit(1);
        CpsTestWorld::TearDown();
    }
    // A 512 x 512 image (as large as any part's box) and its low-resolution variant (a
    // darker one of half the size).
    static bool Image(uint32_t file, uint32_t colour) {
        return TestModelWriteArchive(file, 0, GrTestImageFile({512, 512}, colour)) &&
               TestModelWriteArchive(file + 1, 0, GrTestImageFile({256, 256}, colour & 0xFF3F3F3F));
    }
    // The composite data of profession 1: every race with skeleton, faces, hair and body
    // parts; emblems unless told otherwise.
    Ids Data(bool emblems = true) {
        TestCompositeData data;
        data.races = 3;
        Ids ids;
        auto all = [&](unsigned type, std::vector<uint16_t> list) {
            for (unsigned race = 0; race < 3; ++race)
                data.lists[{race, PROFESSION, type}] = list;
        };
        const uint16_t skeleton =
            data.Add({1, PROFESSION, 0, {{0, COMPOSITED_FILE}, {5, COMPOSITED_FILE}}});
        all(1, {skeleton});
        for (unsigned race = 0; race < 3; ++race) {
            for (unsigned i = 0; i < 2; ++i) {
                std::map<unsigned, uint32_t> files = {{0, PART_FILE}, {1, FACE_ARMOUR}, {2, FACE_ARMOUR_MASK},
                                                      {3, FACE_SKIN}, {4, FACE_SKIN_MASK}, {5, PART_FILE},
                                                      {6, FACE_ARMOUR}, {8, FACE_SKIN}};
                ids.faces[race][i] = data.Add({11, PROFESSION, 0, files});
            }
            data.lists[{race, PROFESSION, 11}] = {ids.faces[race][0], ids.faces[race][1]};
            data.lists[{race, PROFESSION, 10}] = {ids.faces[race][0], ids.faces[race][1]};
        }
        ids.hair = data.Add({13, PROFESSION, 0, {{0, PART_FILE}, {1, HAIR_ARMOUR}, {5, PART_FILE}}});
        all(13, {ids.hair});
        all(12, {ids.hair});
        const unsigned bodyTypes[4] = {3, 5, 6, 4};
        for (unsigned i = 0; i < 4; ++i) {
            ids.body[i] = data.Add({bodyTypes[i], PROFESSION, 0, {{0, PART_FILE}, {3, BODY_SKIN}, {5, PART_FILE}}});
            all(bodyTypes[i], {ids.body[i]});
        }
        if (emblems) {
            ids.emblem = data.Add({9, PROFESSION, 0, {{0, PART_FILE}, {5, PART_FILE}}});
            all(9, {ids.emblem});
        }
        ids.item = data.Add({15, PROFESSION, 0, {{0, PART_FILE}, {1, ITEM_ARMOUR}, {5, PART_FILE}}});
        ids.skinItem = data.Add({15, PROFESSION, 0x800, {{0, PART_FILE}, {3, ITEM_SKIN}, {5, PART_FILE}}});
        ids.overlayItem = data.Add({17, PROFESSION, 0x4000, {{0, PART_FILE}, {1, ITEM_ARMOUR}}});
        ids.lateItem = data.Add({15, PROFESSION, 0, {{0, PART_FILE}, {3, LATE_ARMOUR}}});
        ids.foreignItem = data.Add({15, 2, 0, {{0, PART_FILE}, {1, ITEM_ARMOUR}}});
        ids.devItem = data.Add({15, PROFESSION, 0x20000, {{0, PART_FILE}, {1, ITEM_ARMOUR}}});
        ids.bareItem = data.Add({15, PROFESSION, 0, {{1, ITEM_ARMOUR}}});
        const std::string bytes = data.Bytes();
        EXPECT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
        return ids;
    }
    static uint32_t Look(unsigned profession, unsigned race = 0, unsigned sex = 0, int height = 0, unsigned face = 0,
                         unsigned skin = 0, unsigned hairColour = 0) {
        return CharDataAppearanceMake(0, (int32_t)face) | CharDataAppearanceMake(1, (int32_t)hairColour) |
               CharDataAppearanceMake(3, (int32_t)profession) | CharDataAppearanceMake(4, (int32_t)race) |
               CharDataAppearanceMake(5, height) | CharDataAppearanceMake(6, (int32_t)sex) |
               CharDataAppearanceMake(7, (int32_t)skin);
    }
    static CICompositePlayer* P(HCompositePlayer handle) { return ICompositeGetPlayer(handle); }
    // Files load in the background and the painting waits for them; the test loads every
    // part texture now so that an update paints at once.
    static void LoadAll() {
        ICompositeForEach([](CompositeBase* composite) {
            if (auto* player = dynamic_cast<CICompositePlayer*>(composite)) {
                for (unsigned c = 0; c < 8; ++c) {
                    for (const CompositeComponent* part : {&player->m_componentBase[c], &player->m_componentItem[c]}) {
                        for (HGrTexture texture : part->m_texture) {
                            if (texture)
                                IGrTexturePrepare(IGrTextureGet(texture));
                        }
                    }
                }
            }
        });
    }
    static void Update() {
        LoadAll();
        CompositeUpdate();
    }
    // The guild art of the tabards loaded now, for the same reason.
    static void LoadGuildArt() {
        std::vector<uint32_t> files;
        for (unsigned shape = 0; shape < ConstGuildGetTabardBaseCount(); ++shape)
            for (unsigned k = 0; k < 2; ++k)
                files.push_back(ConstGuildGetTabardBaseFiles(shape)[k]);
        for (unsigned pattern = 0; pattern < ConstGuildGetTabardPatternCount(); ++pattern)
            files.push_back(*ConstGuildGetTabardPatternFile(pattern));
        for (uint32_t file : files) {
            if (!file || !ICompositeFileIsLocal(file))
                continue;
            HGrTexture texture = CompositeCacheGetTexture(file, COMPOSITE_CACHE_FULL, nullptr);
            IGrTexturePrepare(IGrTextureGet(texture));
            HandleClose(texture);
        }
    }
    // The texture decoded into 32 bits (the blit textures are block-compressed).
    static std::vector<uint32_t> Decode(HGrTexture texture, Coord2u* dims) {
        // Files load in the background: the painting waits for them, the test does not.
        IGrTextureModApply(IGrTextureGet(texture)->m_data, true);
        IGrTexturePrepare(IGrTextureGet(texture));
        CIGrTexture2dData* data = IGrTextureGet(texture)->m_data;
        *dims = {data->m_dims[0], data->m_dims[1]};
        if (!data->m_bits)  // never painted
            return std::vector<uint32_t>(dims->x * dims->y, 0);
        HGrTexture argb = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, *dims, 0,
                                               GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_ONE_LEVEL);
        GrTextureBltWhole(argb, {0, 0}, texture, 0);
        IGrTextureModApply(IGrTextureGet(argb)->m_data, true);
        IGrTexturePrepare(IGrTextureGet(argb));
        EXPECT_TRUE(IGrTextureGet(argb)->m_data->m_bits);
        if (!IGrTextureGet(argb)->m_data->m_bits) {
            HandleClose(argb);
            return {};
        }
        const uint32_t* bits = (const uint32_t*)IGrTextureGet(argb)->m_data->m_bits[0];
        std::vector<uint32_t> pixels(bits, bits + dims->x * dims->y);
        HandleClose(argb);
        return pixels;
    }
    static uint32_t BlitPixel(HModel model, unsigned blitId, unsigned x, unsigned y) {
        HGrTexture blit = nullptr;
        ModelGetBlitTexture(model, blitId, &blit, nullptr);
        EXPECT_TRUE(blit);
        if (!blit)
            return 0;
        Coord2u dims;
        std::vector<uint32_t> pixels = Decode(blit, &dims);
        HandleClose(blit);
        return x < dims.x && y < dims.y ? pixels[y * dims.x + x] : 0;
    }
    // The colour the adjustment makes of a plain colour.
    static uint32_t Dyed(uint32_t colour, const ColorAdjust& adjust) {
        std::vector<uint32_t> pixels(16, colour);
        void* bits[1] = {pixels.data()};
        HGrTexture plain = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {4, 4}, 1,
                                           GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_ONE_LEVEL);
        GrTextureAdjustColor(plain, adjust.brightness, adjust.contrast, adjust.hue, adjust.saturation,
                             adjust.lightness);
        uint32_t result = FirstPixel(plain);
        HandleClose(plain);
        return result;
    }
    // A point inside the component's first rectangle of the blit.
    static bool Inside(unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned resolution,
                       unsigned* x, unsigned* y) {
        CompositeBlitRects rects;
        if (!CompositeTexGetRects(profession, sex, blitId, component, resolution, &rects))
            return false;
        uint32_t source[4];
        Coord2u position;
        rects.Get(0, source, &position);
        *x = position.x + (source[2] - source[0]) / 2;
        *y = position.y + (source[3] - source[1]) / 2;
        return true;
    }
};

// Channels within the block compression's error.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 12) {
    for (unsigned shift = 0; shift < 24; shift += 8) {
        int a = (int)((actual >> shift) & 0xFF), e = (int)((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Composite(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const std::string text = line.substr(line.find(':') + 1);
        if (text.rfind("Composite", 0) == 0 || text.rfind("CIComposite", 0) == 0)
            out.push_back(text);
    }
    return out;
}

// What a part's record says about its dyeing: a body part always takes both colours, an item
// only where it has the mask, or header bit 11 for the skin pair.
TEST_F(CpsPlayerTest, ComponentsDyeAsTheirRecordsSay) {
    const Ids ids = Data();
    struct {
        uint16_t id;
        unsigned sex, mode;
        uint32_t flags, geometry;
        bool textures[4];
    } const cases[] = {
        {ids.faces[0][0], 0, 0, 0x3, PART_FILE, {true, true, true, true}},
        {ids.faces[0][0], 1, 1, 0xB, PART_FILE, {true, false, true, false}},
        {ids.hair, 0, 0, 0x3, PART_FILE, {true, false, false, false}},
        {ids.item, 0, 0, 0x0, PART_FILE, {true, false, false, false}},
        {ids.skinItem, 0, 0, 0x2, PART_FILE, {false, false, true, false}},
        {ids.overlayItem, 1, 0, 0x10, 0, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CompositeComponent component;
        bool pending = true;
        ASSERT_TRUE(component.Set(c.id, c.sex, c.mode, &pending));
        EXPECT_FALSE(pending);
        EXPECT_EQ(component.m_flags, c.flags);
        EXPECT_EQ(component.m_fileBase, c.sex ? 5u : 0u);
        bool overlay = false;
        EXPECT_EQ(component.GetGeometry(&overlay), c.geometry);
        EXPECT_EQ(overlay, (c.flags & 0x10) != 0);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(component.m_texture[i] != nullptr, c.textures[i]) << i;
    }
    // An id past the records (the data are downloaded) leaves the component empty.
    CompositeComponent component;
    EXPECT_FALSE(component.Set(999, 0, 0, nullptr));
    EXPECT_FALSE(component.IsSet());
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Composite: part 999 is not in the composite data: left out"});
}

// The base parts are painted with the appearance's colours: the face's armour texture takes
// the hair colour and its skin texture the skin colour, the body parts the skin colour; an
// item with header bit 11 and no skin mask is dyed over its whole rectangles. At resolution 1
// the textures are half size and the parts come from the low-resolution files.
TEST_F(CpsPlayerTest, PartsArePaintedDyedIntoTheBlitTextures) {
    const Ids ids = Data();
    unsigned count = 0;
    const ConstColorRecord* hairList = ConstColorHairGet(0, 0, PROFESSION, &count);
    ASSERT_GT(count, 0u);
    const ConstColorRecord* skinList = ConstColorSkinGet(0, 0, PROFESSION, &count);
    ASSERT_GT(count, 0u);
    ColorAdjust hair, skin;
    ConstColorRecordToAdjust(hairList[0], &hair);
    ConstColorRecordToAdjust(skinList[0], &skin);
    struct {
        unsigned resolution;
        uint32_t dim;  // of the fixture's low-resolution variants: channels masked to 0x3F
    } const cases[] = {{0, 0xFFFFFFFF}, {1, 0xFF3F3F3F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        HCompositePlayer player =
            CompositeCreatePlayer(0, c.resolution, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
        HModel model = CompositeGetModel(player);
        Update();
        EXPECT_FALSE(ICompositeIsDirty(P(player)));
        HGrTexture skinBlit = nullptr;
        ModelGetBlitTexture(model, 0, &skinBlit, nullptr);
        ASSERT_TRUE(skinBlit);
        Coord2u dims;
        Decode(skinBlit, &dims);
        EXPECT_EQ(dims.x, 512u >> c.resolution);
        EXPECT_EQ(dims.y, 256u >> c.resolution);
        HandleClose(skinBlit);
        struct {
            unsigned blitId, component;
            uint32_t colour;
            const ColorAdjust& adjust;
        } const parts[] = {{1, 0, GREY, hair}, {0, 0, LIGHT, skin}, {0, 3, LIGHT, skin}};
        for (const auto& part : parts) {
            unsigned x, y;
            ASSERT_TRUE(Inside(PROFESSION, 0, part.blitId, part.component, c.resolution, &x, &y));
            EXPECT_TRUE(Near(BlitPixel(model, part.blitId, x, y), Dyed(part.colour & c.dim, part.adjust)))
                << "blit " << part.blitId << " component " << part.component;
        }
        // The item dyed by its colour word over the whole skin rectangles, without a mask.
        uint32_t item = Item(40, ids.skinItem, 0, 0x1234, 2, COMPOSITE_ITEM_FLAG_COMPOSITE | 0x20000000);
        ColorAdjust dye;
        ASSERT_TRUE(ConstItemColorUnpack(0x1234, COMPOSITE_ITEM_FLAG_COMPOSITE | 0x20000000, 2, &dye));
        CompositeSetItem(player, 5, item, 0);
        Update();
        unsigned x, y;
        ASSERT_TRUE(Inside(PROFESSION, 0, 0, 3, c.resolution, &x, &y));
        EXPECT_TRUE(Near(BlitPixel(model, 0, x, y), Dyed(LIGHT & c.dim, dye)));
        HandleClose(model);
        HandleClose(player);
    }
}

// The rectangles and positions at resolution 1 are those of resolution 0 halved.
TEST_F(CpsPlayerTest, HalfResolutionHalvesRectanglesAndPositions) {
    for (unsigned blitId : {0u, 1u}) {
        for (unsigned component = 0; component < 8; ++component) {
            CompositeBlitRects full, half;
            bool has = CompositeTexGetRects(PROFESSION, 0, blitId, component, 0, &full);
            ASSERT_EQ(has, CompositeTexGetRects(PROFESSION, 0, blitId, component, 1, &half));
            if (!has)
                continue;
            ASSERT_EQ(full.count, half.count);
            for (unsigned k = 0; k < 4; ++k)
                EXPECT_EQ(half.box[k], full.box[k] / 2);
            for (unsigned i = 0; i < full.count; ++i) {
                uint32_t a[4], b[4];
                Coord2u pa, pb;
                full.Get(i, a, &pa);
                half.Get(i, b, &pb);
                EXPECT_EQ(pb.x, pa.x / 2);
                EXPECT_EQ(pb.y, pa.y / 2);
                EXPECT_LE(b[2] - b[0], (a[2] - a[0]) / 2 + 1);
            }
        }
    }
}

// A missing combination is built from the first complete one in the search order (race
// fastest, then sex, then profession), with one line on what is missing and one
// "Substituting" line; data with no complete combination leave a composite without parts.
TEST_F(CpsPlayerTest, AMissingCombinationIsSubstituted) {
    Data();
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Look(2, 1, 1), {0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(Composite(m_log.Read()),
              (std::vector<std::string>{"Composite: Missing skeleton [race 1, sex 1, profession 2]",
                                        "Composite: Substituting [race 1, sex 1, profession 1]"}));
    EXPECT_EQ(P(player)->m_profession, 1u);
    EXPECT_EQ(P(player)->m_race, 1u);
    EXPECT_EQ(P(player)->m_sex, 1u);
    EXPECT_TRUE(P(player)->m_componentBase[0].IsSet());
    HandleClose(player);

    // Only skeletons: the skeleton alone, one line.
    TestCompositeData data;
    const uint16_t skeleton = data.Add({1, PROFESSION, 0, {{0, SKELETON_FILE}, {5, SKELETON_FILE}}});
    data.lists[{0, PROFESSION, 1}] = {skeleton};
    const std::string bytes = data.Bytes();
    ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
    player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
    const std::vector<std::string> lines = Composite(m_log.Read());
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Composite: Failed to find any composite assets [race 0, sex 0, profession 1]"),
              1);
    EXPECT_TRUE(P(player)->m_noParts);
    for (const CompositeComponent& component : P(player)->m_componentBase)
        EXPECT_FALSE(component.IsSet());
    Update();
    EXPECT_EQ(P(player)->m_geometryCount, 0u);
    HandleClose(player);
}

// The face value counts the faces of races 0, 1 and 2 in turn; past all three it wraps in the
// composite's own race.
TEST_F(CpsPlayerTest, TheFaceValuePicksTheRaceAndWraps) {
    const Ids ids = Data();
    unsigned counts[3];
    for (unsigned race = 0; race < 3; ++race)
        counts[race] = ConstCharGetAppearance(0, race, PROFESSION, 0);
    const unsigned total = counts[0] + counts[1] + counts[2];
    struct {
        unsigned face;
        uint16_t id;
    } const cases[] = {
        {0, ids.faces[0][0]},
        {1, ids.faces[0][1]},
        {counts[0], ids.faces[1][0]},
        {counts[0] + counts[1] + 1, ids.faces[2][1]},
        {total, ids.faces[1][total % 2]},
        {total + 1, ids.faces[1][(total + 1) % 2]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        HCompositePlayer player =
            CompositeCreatePlayer(0, 0, Look(PROFESSION, 1, 0, 0, c.face), {0, 0, 0}, nullptr, nullptr);
        EXPECT_EQ(P(player)->m_componentBase[0].m_id, c.id);
        HandleClose(player);
    }
}

// Costume body 2801 in slot 7 hides the face, component 1 and the hair; its removal shows
// them again unless slot 8's hat hides the face.
TEST_F(CpsPlayerTest, SpecialCostumesHideTheHead) {
    Data();
    struct {
        uint32_t hat;  // 0: none
        uint16_t afterRemoval;
    } const cases[] = {{0, 0xffff}, {2784, 0xfffe}, {3668, 0xfffe}, {2000, 0xffff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hat);
        HCompositePlayer player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
        Update();
        if (c.hat)
            CompositeSetItem(player, 8, Item(51, c.hat, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
        CompositeSetItem(player, 7, Item(50, 2801, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
        EXPECT_EQ(P(player)->m_baseVisible, 0xfff8);
        EXPECT_EQ(P(player)->m_itemVisible, 0xfff8);
        Update();
        const std::vector<uint32_t> hidden(P(player)->m_geometry, P(player)->m_geometry + P(player)->m_geometryCount);
        EXPECT_EQ(hidden.size(), 4u) << "the body parts only";
        CompositeSetItem(player, 7, 0, 0);
        EXPECT_EQ(P(player)->m_baseVisible, c.afterRemoval);
        EXPECT_EQ(P(player)->m_itemVisible, c.afterRemoval);
        Update();
        EXPECT_EQ(P(player)->m_geometryCount, c.afterRemoval == 0xffff ? 6u : 5u);
        HandleClose(player);
    }
}

// Items go over their component: a non-overlay item replaces the base part's geometry, an
// overlay adds to it; a colour-only change repaints with the same geometry list; removing the
// item brings the base part back.
TEST_F(CpsPlayerTest, ItemsCoverTheirComponents) {
    const Ids ids = Data();
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
    HModel model = CompositeGetModel(player);
    Update();
    ASSERT_EQ(P(player)->m_geometryCount, 6u);
    CompositeSetItem(player, 5, Item(60, ids.skinItem, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
    CompositeSetItem(player, 4, Item(61, ids.overlayItem, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
    Update();
    EXPECT_EQ(P(player)->m_componentItem[3].m_id, ids.skinItem);
    EXPECT_EQ(P(player)->m_componentClassIndex[2], 2u) << "face, hair, the overlay over it";
    EXPECT_EQ(P(player)->m_componentClassIndex[3], 3u) << "then the item instead of body part 3";
    EXPECT_EQ(P(player)->m_geometryCount, 7u);
    const std::vector<uint32_t> before(P(player)->m_geometry, P(player)->m_geometry + P(player)->m_geometryCount);
    unsigned x, y;
    const bool painted = Inside(PROFESSION, 0, 0, 3, 0, &x, &y);
    ASSERT_TRUE(painted);
    if (painted) {
        EXPECT_TRUE(Near(BlitPixel(model, 0, x, y), LIGHT));
    }
    // The colour changes: repainted, same geometry.
    Item(60, ids.skinItem, 0, 0x1234, 2, COMPOSITE_ITEM_FLAG_COMPOSITE | 0x20000000);
    CompositeRefreshItem(60);
    EXPECT_EQ(P(player)->m_geometryDirty, 0u);
    EXPECT_EQ(P(player)->m_textureDirty & 0x8, 0x8u);
    Update();
    EXPECT_EQ(std::vector<uint32_t>(P(player)->m_geometry, P(player)->m_geometry + P(player)->m_geometryCount),
              before);
    if (painted) {
        ColorAdjust dye;
        ASSERT_TRUE(ConstItemColorUnpack(0x1234, COMPOSITE_ITEM_FLAG_COMPOSITE | 0x20000000, 2, &dye));
        EXPECT_TRUE(Near(BlitPixel(model, 0, x, y), Dyed(LIGHT, dye)));
    }
    CompositeSetItem(player, 5, 0, 0);
    EXPECT_FALSE(P(player)->m_componentItem[3].IsSet());
    Update();
    EXPECT_EQ(P(player)->m_componentClassIndex[3], COMPOSITE_CLASS_INDEX_NONE);
    // Items of another profession or with the DEV flag are refused.
    m_log.Read();
    CompositeSetItem(player, 5, Item(62, ids.foreignItem, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
    CompositeSetItem(player, 3, Item(63, ids.devItem, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
    EXPECT_FALSE(P(player)->m_componentItem[3].IsSet());
    EXPECT_EQ(m_log.ReadErrors(),
              (std::vector<std::string>{
                  "Composite item " + std::to_string(ids.foreignItem) +
                      " is not compatible with character profession 1",
                  "Composite::ValidateComposite(): Composite item " + std::to_string(ids.devItem) +
                      " marked with DEV flag used in LIVE build"}));
    HandleClose(model);
    HandleClose(player);
}

// A part whose texture is still downloading keeps the composite in the dirty list with the
// placeholder painted; it repaints once the file arrives.
TEST_F(CpsPlayerTest, ADownloadingTextureRepaintsWhenItArrives) {
    const Ids ids = Data();
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
    Update();
    CompositeSetItem(player, 5, Item(70, ids.lateItem, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
    EXPECT_EQ(P(player)->m_pending, 0x8u);
    for (int frame = 0; frame < 3; ++frame) {
        Update();
        EXPECT_TRUE(ICompositeIsDirty(P(player)));
    }
    ASSERT_TRUE(TestModelWriteArchive(LATE_ARMOUR, 0, GrTestImageFile({512, 512}, LIGHT)));
    Update();
    EXPECT_EQ(P(player)->m_pending, 0u);
    EXPECT_FALSE(ICompositeIsDirty(P(player)));
    HModel model = CompositeGetModel(player);
    unsigned x, y;
    ASSERT_TRUE(Inside(PROFESSION, 0, 0, 3, 0, &x, &y));
    EXPECT_TRUE(Near(BlitPixel(model, 0, x, y), LIGHT));
    HandleClose(model);
    HandleClose(player);
}

// Appearance changes: a change of profession, race or sex answers 0 and changes nothing; the
// height sets the scale (the profession's base plus or minus 0.08 at the ends); a face or
// hair style change redoes that part's geometry, a colour change only its textures.
TEST_F(CpsPlayerTest, AppearanceChanges) {
    Data();
    const uint32_t look = Look(PROFESSION);
    HCompositePlayer player = CompositeCreatePlayer(0, 0, look, {0, 0, 0}, nullptr, nullptr);
    HModel model = CompositeGetModel(player);
    Update();
    float scale = 0;
    for (uint32_t other : {Look(2), Look(PROFESSION, 1), Look(PROFESSION, 0, 1)}) {
        EXPECT_EQ(CompositeSetAppearance(player, other, &scale), 0);
        EXPECT_EQ(P(player)->m_appearance, look);
        EXPECT_FALSE(ICompositeIsDirty(P(player)));
    }
    EXPECT_EQ(CompositeSetAppearance(player, look, &scale), 1);
    struct {
        uint32_t appearance;
        float scale;
        uint16_t geometry, texture;
    } const cases[] = {
        {Look(PROFESSION, 0, 0, -8), 1.05f - 0.08f, 0, 0},
        {Look(PROFESSION, 0, 0, 7), 1.05f + 0.08f, 0, 0},
        {Look(PROFESSION, 0, 0, 7, 1), 1.05f + 0.08f, 0x1, 0x1},
        {Look(PROFESSION, 0, 0, 7, 1, 1), 1.05f + 0.08f, 0x1 & 0, 0xffff},
        {Look(PROFESSION, 0, 0, 7, 1, 1, 1), 1.05f + 0.08f, 0, 0x5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appearance);
        EXPECT_EQ(CompositeSetAppearance(player, c.appearance, &scale), 1);
        EXPECT_NEAR(scale, c.scale, 1e-5f);
        EXPECT_NEAR(ModelGetScale(model), c.scale, 1e-5f);
        EXPECT_EQ(P(player)->m_geometryDirty, c.geometry);
        EXPECT_EQ(P(player)->m_textureDirty, c.texture);
        EXPECT_EQ(ICompositeIsDirty(P(player)), c.texture != 0);
        Update();
    }
    HandleClose(model);
    HandleClose(player);
}

// The summary lists the composite items of slots 4, 2, 6, 3 and 5 in that order; without any
// it is the appearance and a count of 0.
TEST_F(CpsPlayerTest, TheSummaryListsCompositeItems) {
    const Ids ids = Data();
    const uint32_t look = Look(PROFESSION, 0, 0, 3);
    HCompositePlayer player = CompositeCreatePlayer(0, 0, look, {0, 0, 0}, nullptr, nullptr);
    CompositeSummary summary;
    CompositeGetSummary(player, &summary);
    CompositeSummary expected = {};
    expected.words[0] = look;
    EXPECT_EQ(memcmp(&summary, &expected, sizeof(summary)), 0);
    // A linked item is no composite item.
    CompositeSetItem(player, 1, Item(80, PLAIN_FILE, 1), 0);
    CompositeSetItem(player, 5, Item(81, ids.item, 0, 0x2222, 0, COMPOSITE_ITEM_FLAG_COMPOSITE | 0x20000000), 0);
    CompositeSetItem(player, 4, Item(82, ids.overlayItem, 0, 0x3333, 6, COMPOSITE_ITEM_FLAG_COMPOSITE), 0);
    CompositeSetItem(player, 2, Item(83, ids.skinItem, 0, 0x4444, 9, COMPOSITE_ITEM_FLAG_COMPOSITE | 0x20000000), 0);
    CompositeGetSummary(player, &summary);
    const uint32_t words[17] = {look,   3,      ids.overlayItem, ids.skinItem, ids.item, 0, 0, 0x3333, 0x4444,
                                0x2222, 0,      0,               0,            9,        43, 0, 0};
    for (unsigned i = 0; i < 17; ++i)
        EXPECT_EQ(summary.words[i], words[i]) << i;
    // A null handle is the controlled player's; other composites have none.
    CompositeSetPlayer(player);
    CompositeSummary own;
    CompositeGetSummary(nullptr, &own);
    EXPECT_EQ(memcmp(&own, &summary, sizeof(own)), 0);
    CompositeSetPlayer(nullptr);
    CompositeGetSummary(nullptr, &own);
    const CompositeSummary zero = {};
    EXPECT_EQ(memcmp(&own, &zero, sizeof(own)), 0);
    HandleClose(player);
}

// Tabards: the emblem part shows with the tabard painted into blit texture 2; without an
// emblem list each call logs and the old tabard stays; a style above 13 paints as style 0.
TEST_F(CpsPlayerTest, TabardsAndTeamColours) {
    // The guild art: shapes, patterns and emblems as plain images.
    for (unsigned shape = 0; shape < ConstGuildGetTabardBaseCount(); ++shape)
        for (unsigned k = 0; k < 2; ++k)
            if (uint32_t file = ConstGuildGetTabardBaseFiles(shape)[k]) {
                ASSERT_TRUE(TestModelWriteArchive(file, 0, GrTestImageFile({256, 128}, k ? 0x80FFFFFF : GREY)));
            }
    if (uint32_t file = *ConstGuildGetTabardPatternFile(1)) {
        ASSERT_TRUE(TestModelWriteArchive(file, 0, GrTestImageFile({256, 128}, 0x80000000)));
    }
    if (uint32_t file = *ConstGuildGetEmblemFile(3)) {
        ASSERT_TRUE(TestModelWriteArchive(file, 0, GrTestImageFile({64, 64}, WHITE)));
    }
    const Ids ids = Data();
    LoadGuildArt();
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
    HModel model = CompositeGetModel(player);
    Update();
    const uint32_t tabard[7] = {0x12, 0x34, 0x56, 0, 1, 3, 0};
    CompositeSetTabard(player, tabard, 0);
    EXPECT_EQ(P(player)->m_componentBase[7].m_id, ids.emblem);
    EXPECT_EQ(P(player)->m_geometryDirty & 0x80, 0x80u);
    Update();
    EXPECT_EQ(P(player)->m_geometryCount, 7u);
    HGrTexture blit = nullptr;
    ModelGetBlitTexture(model, 2, &blit, nullptr);
    ASSERT_TRUE(blit);
    Coord2u dims;
    const std::vector<uint32_t> style0 = Decode(blit, &dims);
    EXPECT_EQ(dims.x, 256u);
    // A style the server should not send paints as none.
    const uint32_t badStyle[7] = {0x12, 0x34, 0x56, 0, 1, 3, 40};
    CompositeSetTabard(player, badStyle, 0);
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Composite: tabard style 40 is not a style: painted as none"});
    EXPECT_EQ(Decode(blit, &dims), style0);
    // Different colours paint a different tabard.
    const uint32_t other[7] = {0x77, 0x34, 0x56, 0, 1, 3, 0};
    CompositeSetTabard(player, other, 0);
    EXPECT_NE(Decode(blit, &dims), style0);
    CompositeClearEmblem(player);
    EXPECT_FALSE(P(player)->m_componentBase[7].IsSet());
    Update();
    EXPECT_EQ(P(player)->m_geometryCount, 6u);
    HandleClose(blit);
    HandleClose(model);
    HandleClose(player);

    // No emblem list: logged on each call, the tabard texture kept.
    Data(false);
    player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
    model = CompositeGetModel(player);
    ModelGetBlitTexture(model, 2, &blit, nullptr);
    const std::vector<uint32_t> blank = Decode(blit, &dims);
    CompositeSetTabard(player, tabard, 0);
    CompositeSetTeamColor(player, 3);
    EXPECT_EQ(m_log.ReadErrors(), (std::vector<std::string>{"Composite: no emblems found for profession 1",
                                                            "Composite: no emblems found for profession 1"}));
    EXPECT_EQ(Decode(blit, &dims), blank);
    HandleClose(blit);
    HandleClose(model);
    HandleClose(player);
}

// The emblem is the server's and the guild art downloaded files: an emblem whose file the
// cache cannot key, or a piece of art whose file is not in the archive yet, is logged and left
// out of the painting, the rest of the tabard painted as ever rather than the whole spoiled.
TEST_F(CpsPlayerTest, GuildArtThatCannotBePaintedIsLeftOut) {
    for (unsigned shape = 0; shape < ConstGuildGetTabardBaseCount(); ++shape)
        for (unsigned k = 0; k < 2; ++k)
            if (uint32_t file = ConstGuildGetTabardBaseFiles(shape)[k]) {
                ASSERT_TRUE(TestModelWriteArchive(file, 0, GrTestImageFile({256, 128}, k ? 0x80FFFFFF : GREY)));
            }
    if (uint32_t file = *ConstGuildGetTabardPatternFile(1)) {
        ASSERT_TRUE(TestModelWriteArchive(file, 0, GrTestImageFile({256, 128}, 0x80000000)));
    }
    const unsigned keyless = 10, missing = 4, missingPattern = 2;
    ASSERT_TRUE(*ConstGuildGetEmblemFile(keyless) & COMPOSITE_CACHE_HALF_KEY);
    ASSERT_FALSE(ICompositeFileIsLocal(*ConstGuildGetEmblemFile(missing)));
    ASSERT_FALSE(ICompositeFileIsLocal(*ConstGuildGetTabardPatternFile(missingPattern)));
    Data();
    LoadGuildArt();
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
    HModel model = CompositeGetModel(player);
    Update();
    HGrTexture blit = nullptr;
    ModelGetBlitTexture(model, 2, &blit, nullptr);
    ASSERT_TRUE(blit);
    const struct {
        unsigned pattern, emblem;
    } cases[] = {
        {1, keyless},
        {1, missing},
        {missingPattern, missing},
    };
    std::vector<uint32_t> first;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << ", emblem " << c.emblem);
        const uint32_t tabard[7] = {0x12, 0x34, 0x56, 0, c.pattern, c.emblem, 1};
        CompositeSetTabard(player, tabard, 0);
        Update();
        EXPECT_EQ(m_log.ReadErrors().size(), c.pattern == missingPattern ? 2u : 1u);
        Coord2u dims;
        const std::vector<uint32_t> painted = Decode(blit, &dims);
        ASSERT_EQ(painted.size(), (size_t)dims.x * dims.y) << "painted, not spoiled";
        if (first.empty())
            first = painted;
        if (c.pattern != missingPattern) {
            EXPECT_EQ(painted, first) << "the same tabard without its emblem";
        }
    }
    HandleClose(blit);
    HandleClose(model);
    HandleClose(player);
}

// Item pictures: a model file's picture (stream 1) with its mask (stream 12), dyed through the
// mask into a 64 x 64 texture when the colour is not the no-dye one; the default pair for a
// model file without a picture, also when it has a mask only; a one-colour texture for an item
// composite without geometry or an id that names no item.
TEST_F(CpsPlayerTest, ItemPictures) {
    const Ids ids = Data();
    constexpr uint32_t WITH_PICTURE = 0x7901, WITHOUT = 0x7902, MASK_ONLY = 0x7903;
    for (uint32_t file : {WITH_PICTURE, WITHOUT, MASK_ONLY})
        ASSERT_TRUE(TestModelWriteArchive(file, 0, "a model file"));
    ASSERT_TRUE(TestModelWriteArchive(WITH_PICTURE, 1, GrTestImageFile({32, 32}, 0xFFA07050)));
    ASSERT_TRUE(TestModelWriteArchive(WITH_PICTURE, 12, GrTestImageFile({32, 32}, 0xFFFFFFFF)));
    ASSERT_TRUE(TestModelWriteArchive(MASK_ONLY, 12, GrTestImageFile({32, 32}, 0xFFFFFFFF)));
    ASSERT_TRUE(TestModelWriteArchive(COMPOSITE_UI_DEFAULT_IMAGE, 0, GrTestImageFile({16, 16}, 0xFF00FF00)));
    ASSERT_TRUE(TestModelWriteArchive(COMPOSITE_UI_DEFAULT_MASK, 0, GrTestImageFile({16, 16}, 0xFFFFFFFF)));
    ColorAdjust dye;
    ASSERT_TRUE(ConstItemColorUnpack(0x1234, 0x20000000, 2, &dye));
    struct {
        uint32_t id, flags, colour, dye;
        uint32_t side, pixel;
        std::vector<std::string> errors;
    } const cases[] = {
        {WITH_PICTURE, 0x20000000, 0, 0, 32, 0xFFA07050, {}},
        {WITH_PICTURE, 0x20000000, 0x1234, 2, 64, Dyed(0xFFA07050, dye), {}},
        {WITHOUT, 0x20000000, 0, 0, 16, 0xFF00FF00, {"LoadUiTexture(): Model (fileId = 0x7902) missing ui texture."}},
        {MASK_ONLY, 0x20000000, 0, 0, 16, 0xFF00FF00,
         {"LoadUiTexture(): Model (fileId = 0x7903) has a ui mask but no ui texture.",
          "LoadUiTexture(): Model (fileId = 0x7903) missing ui texture."}},
        {ids.bareItem, COMPOSITE_ITEM_FLAG_COMPOSITE, 0, 0, 0, 0,
         {"CICompositePlayer::GetCompositeGeometry(): Composite id " + std::to_string(ids.bareItem) +
              " does not have a geometry file.",
          "LoadUiTexture(): Composite " + std::to_string(ids.bareItem) + " does not have geometry."}},
        {ids.hair, COMPOSITE_ITEM_FLAG_COMPOSITE, 0, 0, 0, 0,
         {"CICompositePlayer::GetCompositeGeometry(): Composite id " + std::to_string(ids.hair) +
              " is not an item.",
          "LoadUiTexture(): Composite " + std::to_string(ids.hair) + " does not have geometry."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_log.Read();
        HGrTexture texture = LoadUiTexture(c.id, c.flags, c.colour, c.dye);
        ASSERT_TRUE(texture);
        Coord2u dims;
        const std::vector<uint32_t> pixels = Decode(texture, &dims);
        EXPECT_EQ(m_log.ReadErrors(), c.errors);
        if (!c.side) {  // the one-colour texture
            HGrTexture white = GrBuildColorTexture(0xffffffff);
            Coord2u whiteDims;
            EXPECT_EQ(Decode(white, &whiteDims), pixels);
            EXPECT_EQ(whiteDims.x, dims.x);
            HandleClose(white);
            HandleClose(texture);
            continue;
        }
        EXPECT_EQ(dims.x, c.side);
        EXPECT_TRUE(Near(pixels[dims.x * 4 + 4], c.pixel));
        HandleClose(texture);
    }
    // The item's own file and colour.
    Item(95, ids.item, 0, NO_DYE, 0, COMPOSITE_ITEM_FLAG_COMPOSITE);
    HGrTexture texture = CompositeLoadItemUiTexture(95);
    ASSERT_TRUE(texture);
    HandleClose(texture);
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"LoadUiTexture(): Model (fileId = 0x7203) missing ui texture."});
}

// The single-item model: a composite item's part on its profession's skeleton with only the
// armour texture, its geometry the item's; a neutral geometry makes the model alone; what
// makes none is logged and gives an empty model.
TEST_F(CpsPlayerTest, SingleItemModels) {
    const Ids ids = Data();
    struct {
        uint32_t itemId, compositeId, flags;
        bool built;
        std::vector<std::string> errors;
    } const cases[] = {
        {101, ids.item, COMPOSITE_ITEM_FLAG_COMPOSITE, true, {}},
        {102, ids.bareItem, COMPOSITE_ITEM_FLAG_COMPOSITE, false,
         {"CICompositePlayer::CreateItemModel(): No geometry defined for composite id " + std::to_string(ids.bareItem) +
          "."}},
        {103, ids.hair, COMPOSITE_ITEM_FLAG_COMPOSITE, false,
         {"CICompositePlayer::CreateItemModel(): Composite id " + std::to_string(ids.hair) + " is not an item."}},
        {104, 999, COMPOSITE_ITEM_FLAG_COMPOSITE, false,
         {"CICompositePlayer::CreateItemModel(): Composite id 999 is not an item."}},
        {105, ids.item, 0, false, {"CICompositePlayer::CreateItemModel(): item 105 is not a composite item."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemId);
        Item(c.itemId, c.compositeId, 0, 0x1234, 2, c.flags | 0x20000000);
        m_log.Read();
        HModel model = CompositeCreateItemModel(c.itemId, {0, 0, 0});
        ASSERT_TRUE(model);
        EXPECT_EQ(m_log.ReadErrors(), c.errors);
        HGrTexture armour = nullptr, skin = nullptr;
        ModelGetBlitTexture(model, 1, &armour, nullptr);
        ModelGetBlitTexture(model, 0, &skin, nullptr);
        EXPECT_EQ(armour != nullptr, c.built);
        EXPECT_FALSE(skin);
        if (armour) {
            Coord2u dims;
            Decode(armour, &dims);
            EXPECT_EQ(dims.x, 256u) << "half size";
        }
        HandleCloseOptional(armour);
        HandleClose(model);
    }
    EXPECT_EQ(CompositeGetItemGeometry(ids.item), (uint32_t)PART_FILE);
}

// Parts set directly by composite id (as mannequins do) and all item parts emptied at once;
// ids the data do not know as items are dropped.
TEST_F(CpsPlayerTest, ComponentsSetDirectlyAndReset) {
    const Ids ids = Data();
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Look(PROFESSION), {0, 0, 0}, nullptr, nullptr);
    Update();
    CompositeSetComponent(player, ids.item, 0x1234, 2);
    CompositeSetComponent(player, ids.overlayItem, NO_DYE, 0);
    CompositeSetComponent(player, ids.hair, NO_DYE, 0);
    CompositeSetComponent(player, 999, NO_DYE, 0);
    EXPECT_EQ(m_log.ReadErrors(), (std::vector<std::string>{
                                      "CompositeSetComponent: composite " + std::to_string(ids.hair) +
                                          " is not an item: dropped",
                                      "CompositeSetComponent: composite 999 is not an item: dropped"}));
    EXPECT_EQ(P(player)->m_componentItem[3].m_id, ids.item);
    EXPECT_TRUE(P(player)->m_componentItem[3].m_hasColor[0]);
    EXPECT_EQ(P(player)->m_componentItem[2].m_id, ids.overlayItem);
    Update();
    EXPECT_EQ(P(player)->m_geometryCount, 7u);
    CompositeResetItems(player);
    for (const CompositeComponent& item : P(player)->m_componentItem)
        EXPECT_FALSE(item.IsSet());
    Update();
    EXPECT_EQ(P(player)->m_geometryCount, 6u);
    // Without a composite nothing happens.
    CompositeSetComponent(nullptr, ids.item, NO_DYE, 0);
    CompositeResetItems(nullptr);
    HandleClose(player);
}

}  // namespace
