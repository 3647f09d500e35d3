#include "Engine/Gr/GrTextureSheet.h"

#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrId.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

typedef CIGrRectangleSheet::Node Node;

class GrTextureSheetTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        IGrIdShutdown();
    }
};

uint64_t Area(const uint32_t r[4]) {
    return (uint64_t)(r[2] - r[0]) * (r[3] - r[1]);
}

bool Overlap(const uint32_t a[4], const uint32_t b[4]) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// Every node tiles its parent, and the free count is the area of the unused leaves.
uint64_t CheckTree(const Node* node, const Node* parent) {
    EXPECT_EQ(node->guardValue, Node::GUARD_VALUE);
    EXPECT_EQ(node->parent, parent);
    if (!node->child[0]) {
        EXPECT_FALSE(node->child[1]);
        return node->used ? 0 : (uint64_t)(node->x1 - node->x0) * (node->y1 - node->y0);
    }
    const Node* a = node->child[0];
    const Node* b = node->child[1];
    EXPECT_EQ((uint64_t)(a->x1 - a->x0) * (a->y1 - a->y0) + (uint64_t)(b->x1 - b->x0) * (b->y1 - b->y0),
              (uint64_t)(node->x1 - node->x0) * (node->y1 - node->y0));
    EXPECT_EQ(a->x0, node->x0);
    EXPECT_EQ(a->y0, node->y0);
    EXPECT_EQ(b->x1, node->x1);
    EXPECT_EQ(b->y1, node->y1);
    EXPECT_FALSE(node->used);
    return CheckTree(a, node) + CheckTree(b, node);
}

unsigned NodeCount(const Node* node) {
    return node->child[0] ? 1 + NodeCount(node->child[0]) + NodeCount(node->child[1]) : 1;
}

void ExpectOneFreeRoot(const CIGrRectangleSheet* sheet) {
    EXPECT_FALSE(sheet->m_root->child[0]);
    EXPECT_FALSE(sheet->m_root->used);
    EXPECT_EQ(sheet->m_freeTexels, sheet->m_totalTexels);
}

}  // namespace

TEST_F(GrTextureSheetTest, FirstTwoReservationsOfAnEmptySheet) {
    HGrTextureSheet sheet = GrTextureSheetCreate(Coord2u{256, 256});
    CIGrRectangleSheet* ptr = IGrTextureSheetGet(sheet);
    uint32_t rect[4];
    HGrTexture first = GrTextureSheetAlloc(sheet, Coord2u{64, 64}, rect);
    ASSERT_TRUE(first);
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{0, 0, 64, 64}));
    // A horizontal cut of the root, then a vertical cut of its upper part.
    const Node* upper = ptr->m_root->child[0];
    ASSERT_TRUE(upper);
    EXPECT_EQ((std::vector<uint32_t>{upper->x0, upper->y0, upper->x1, upper->y1}),
              (std::vector<uint32_t>{0, 0, 256, 64}));
    EXPECT_EQ(ptr->m_root->child[1]->y0, 64u);
    ASSERT_TRUE(upper->child[0]);
    EXPECT_EQ(upper->child[0]->x1, 64u);
    EXPECT_EQ(upper->child[1]->x0, 64u);

    HGrTexture second = GrTextureSheetAlloc(sheet, Coord2u{64, 64}, rect);
    ASSERT_TRUE(second);
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{64, 0, 128, 64}));
    EXPECT_EQ(ptr->m_freeTexels, 256u * 256 - 2 * 64 * 64);
    // Both rectangles are instances of the one backing texture.
    EXPECT_NE(IGrTextureGet(first), IGrTextureGet(second));
    EXPECT_EQ(IGrTextureGetId(IGrTextureGet(first)), IGrTextureGetId(IGrTextureGet(second)));
    HGrTexture whole = GrTextureSheetGetTexture(sheet);
    EXPECT_EQ(IGrTextureGetId(IGrTextureGet(whole)), IGrTextureGetId(IGrTextureGet(first)));
    EXPECT_TRUE(IGrTextureGet(whole)->m_data->m_flags & DDI_TEXTURE_RENDER_TARGET);

    HandleClose(first);
    HandleClose(second);
    ExpectOneFreeRoot(ptr);
    HandleClose(whole);
    HandleClose(sheet);
}

TEST_F(GrTextureSheetTest, RequestsThatDoNotFitGiveNull) {
    HGrTextureSheet sheet = GrTextureSheetCreate(Coord2u{64, 64});
    uint32_t rect[4];
    EXPECT_FALSE(GrTextureSheetAlloc(sheet, Coord2u{65, 1}, rect));
    EXPECT_FALSE(GrTextureSheetAlloc(sheet, Coord2u{1, 65}, rect));
    HGrTexture all = GrTextureSheetAlloc(sheet, Coord2u{64, 64}, rect);
    ASSERT_TRUE(all);
    EXPECT_TRUE(GrTextureSheetIsFull(sheet));
    EXPECT_FALSE(GrTextureSheetAlloc(sheet, Coord2u{1, 1}, rect));
    HandleClose(all);
    EXPECT_FALSE(GrTextureSheetIsFull(sheet));
    HandleClose(sheet);
}

// Random reservations and releases against a model of the reserved area: rectangles never
// overlap, have the asked size, the free count matches, and releasing all merges the tree
// back into one free root leaf.
TEST_F(GrTextureSheetTest, RandomReservationsAgainstAnAreaModel) {
    for (unsigned seed : {1u, 7u, 1234u, 99991u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CIGrRectangleSheet* sheet = IGrTextureSheetCreate(Coord2u{128, 128}, GR_FORMAT_ARGB_4444, 0x20);
        struct Held {
            CIGrTexture* texture;
            uint32_t rect[4];
        };
        std::vector<Held> held;
        uint64_t reserved = 0;
        for (int step = 0; step < 600; ++step) {
            bool release = !held.empty() && (random() % 100) < 45;
            if (release) {
                size_t index = random() % held.size();
                reserved -= Area(held[index].rect);
                held[index].texture->DecRef();
                held.erase(held.begin() + index);
            } else {
                static const uint32_t sides[] = {1, 2, 3, 4, 8, 13, 16, 32};
                Coord2u dims = {sides[random() % 8], sides[random() % 8]};
                Held h;
                h.texture = sheet->Reserve(dims, h.rect);
                if (!h.texture)
                    continue;
                EXPECT_EQ(h.rect[2] - h.rect[0], dims.x);
                EXPECT_EQ(h.rect[3] - h.rect[1], dims.y);
                EXPECT_LE(h.rect[2], 128u);
                EXPECT_LE(h.rect[3], 128u);
                for (const Held& other : held)
                    ASSERT_FALSE(Overlap(h.rect, other.rect));
                reserved += Area(h.rect);
                held.push_back(h);
            }
            ASSERT_EQ(sheet->m_freeTexels, 128u * 128 - reserved);
            ASSERT_EQ(CheckTree(sheet->m_root, nullptr), sheet->m_freeTexels);
        }
        while (!held.empty()) {
            held.back().texture->DecRef();
            held.pop_back();
        }
        ExpectOneFreeRoot(sheet);
        EXPECT_EQ(IGrTextureSheetDestroy(sheet), 1u);
    }
    EXPECT_EQ(IGrTextureSheetDestroy(nullptr), 0u);
}

TEST_F(GrTextureSheetTest, CanFitAnswersLargeRequestsFromTheFreeCount) {
    HGrTextureSheet sheet = GrTextureSheetCreate(Coord2u{64, 64});
    CIGrRectangleSheet* ptr = IGrTextureSheetGet(sheet);
    uint32_t rect[4];
    // Free leaves afterwards: 32 x 32 at (32, 0), 63 x 1 at (1, 32) and 64 x 31 at (0, 33).
    HGrTexture corner = GrTextureSheetAlloc(sheet, Coord2u{32, 32}, rect);
    HGrTexture dot = GrTextureSheetAlloc(sheet, Coord2u{1, 1}, rect);
    ASSERT_TRUE(corner && dot);
    EXPECT_EQ((std::vector<uint32_t>(rect, rect + 4)), (std::vector<uint32_t>{0, 32, 1, 33}));
    uint64_t freeBefore = ptr->m_freeTexels;
    unsigned nodesBefore = NodeCount(ptr->m_root);

    // A quarter of the sheet or more: enough free texels answer 1, though it does not fit.
    EXPECT_EQ(GrTextureSheetCanFit(sheet, Coord2u{48, 48}), 1u);
    EXPECT_FALSE(GrTextureSheetAlloc(sheet, Coord2u{48, 48}, rect));
    EXPECT_EQ(GrTextureSheetCanFit(sheet, Coord2u{64, 48}), 0u);  // more than the free texels
    // Below a quarter the tree is searched; the probe merges what it split.
    EXPECT_EQ(GrTextureSheetCanFit(sheet, Coord2u{16, 16}), 1u);
    EXPECT_EQ(GrTextureSheetCanFit(sheet, Coord2u{1, 33}), 0u);
    EXPECT_EQ(ptr->m_freeTexels, freeBefore);
    EXPECT_EQ(NodeCount(ptr->m_root), nodesBefore);
    EXPECT_EQ(CheckTree(ptr->m_root, nullptr), freeBefore);
    HandleClose(corner);
    HandleClose(dot);
    ExpectOneFreeRoot(ptr);
    HandleClose(sheet);
}

TEST_F(GrTextureSheetTest, ReleaseAfterTheSheetIsGoneFreesOnlyTheEntry) {
    HGrTextureSheet sheet = GrTextureSheetCreate(Coord2u{64, 64});
    uint32_t rect[4];
    HGrTexture kept = GrTextureSheetAlloc(sheet, Coord2u{16, 16}, rect);
    ASSERT_TRUE(kept);
    HandleClose(sheet);
    // The rectangle's texture still holds the backing data.
    EXPECT_EQ(IGrTextureGetCount(), 1u);
    auto* entry = (CIGrRectangleSheet::Entry*)IGrTextureGet(kept)->m_releaseContext;
    EXPECT_FALSE(entry->m_sheet);
    HandleClose(kept);
}

TEST_F(GrTextureSheetTest, DirectReleaseIsNotRepeatedByTheInstance) {
    CIGrRectangleSheet* sheet = IGrTextureSheetCreate(Coord2u{32, 32}, GR_FORMAT_ARGB_4444, 0x20);
    uint32_t rect[4];
    CIGrTexture* texture = sheet->Reserve(Coord2u{8, 8}, rect);
    ASSERT_TRUE(texture);
    IGrTextureSheetFreeRect((CIGrRectangleSheet::Entry*)texture->m_releaseContext);
    ExpectOneFreeRoot(sheet);
    // The freed rectangle goes to someone else; the first instance's release leaves it.
    CIGrTexture* other = sheet->Reserve(Coord2u{8, 8}, rect);
    texture->DecRef();
    EXPECT_EQ(sheet->m_freeTexels, 32u * 32 - 64);
    other->DecRef();
    IGrTextureSheetDestroy(sheet);
}

// Nodes and entries are recycled: once a pattern of reservations has run, running it again
// takes no new pool block and no new entry.
TEST_F(GrTextureSheetTest, SteadyStateTakesNothingNew) {
    CIGrRectangleSheet* sheet = IGrTextureSheetCreate(Coord2u{128, 128}, GR_FORMAT_ARGB_4444, 0x20);
    auto cycle = [&] {
        std::vector<CIGrTexture*> held;
        uint32_t rect[4];
        for (uint32_t side : {8u, 16u, 4u, 32u, 8u, 2u})
            held.push_back(sheet->Reserve(Coord2u{side, side}, rect));
        for (CIGrTexture* texture : held)
            texture->DecRef();
    };
    cycle();
    void* blocks = sheet->m_nodePool.m_blockList;
    uint32_t blockSize = sheet->m_nodePool.m_blockSize;
    unsigned entries = sheet->m_freeEntries.Count();
    EXPECT_EQ(entries, 6u);
    for (int i = 0; i < 20; ++i)
        cycle();
    EXPECT_EQ(sheet->m_nodePool.m_blockList, blocks);
    EXPECT_EQ(sheet->m_nodePool.m_blockSize, blockSize);
    EXPECT_EQ(sheet->m_freeEntries.Count(), entries);
    IGrTextureSheetDestroy(sheet);
}

TEST_F(GrTextureSheetTest, AddImageConvertsTheImageIntoItsRectangle) {
    CIGrRectangleSheet* sheet = IGrTextureSheetCreate(Coord2u{16, 16}, GR_FORMAT_ARGB_8888, 0x20);
    Coord2u dims = {8, 8};
    void** image = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < 64; ++i)
        ((uint32_t*)image[0])[i] = 0xFF000000u | i;
    uint32_t rect[4], second[4];
    CIGrTexture* a = IGrTextureSheetAddImage(sheet, Coord2u{4, 4}, image, GR_FORMAT_ARGB_8888, dims, 1, rect);
    ASSERT_TRUE(a);
    CIGrTexture2dData* data = a->m_data;
    // The first image made the bits: the whole texture is made again by the driver, which
    // reads it here.
    EXPECT_TRUE(data->m_recreatePending);
    uint32_t desc[2], levels, flags;
    IGrDdiServicesGet()->textureGetDesc(data->m_id, desc, &levels, &flags);
    CIGrTexture* b = IGrTextureSheetAddImage(sheet, Coord2u{4, 4}, image, GR_FORMAT_ARGB_8888, dims, 1, second);
    ASSERT_TRUE(b);
    ASSERT_TRUE(data->m_bits);
    const uint32_t* pixels = (const uint32_t*)data->m_bits[0];
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(pixels[(rect[1] + y) * 16 + rect[0] + x], 0xFF000000u | (y * 8 + x));
            EXPECT_EQ(pixels[(second[1] + y) * 16 + second[0] + x], 0xFF000000u | (y * 8 + x));
        }
    // The second image marked its rectangle changed.
    EXPECT_EQ((std::vector<uint32_t>(data->m_dirtyRect, data->m_dirtyRect + 4)),
              (std::vector<uint32_t>(second, second + 4)));
    EXPECT_ASSERT(IGrTextureSheetAddImage(sheet, Coord2u{9, 4}, image, GR_FORMAT_ARGB_8888, dims, 1, rect),
                  "dataDims.x <= dims.x && dataDims.y <= dims.y");
    EXPECT_ASSERT(IGrTextureSheetAddImage(sheet, Coord2u{4, 4}, image, GR_FORMAT_ARGB_8888, dims, 4, rect),
                  "!mipLevels || levels == 1");
    GrImageFree(image);
    a->DecRef();
    b->DecRef();
    IGrTextureSheetDestroy(sheet);
}
