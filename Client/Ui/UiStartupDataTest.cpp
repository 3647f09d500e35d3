#include "Client/Ui/UiStartupData.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrGeosetIntersect.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

namespace {

TEST(UiStartupData, CardMeshHasTheCardsExtents) {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const auto& v : UI_CARD_MESH_VERTICES) {
        EXPECT_EQ(v[3], 0.0f);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], v[k]);
            hi[k] = std::fmax(hi[k], v[k]);
        }
        EXPECT_GE(v[7], 0.0005f - 1e-6f);
        EXPECT_LE(v[7], 0.9995f + 1e-6f);
        EXPECT_GE(v[8], 0.0005f - 1e-6f);
        EXPECT_LE(v[8], 0.9995f + 1e-6f);
    }
    const float want[3][2] = {{-0.194581f, 0.194595f}, {-0.193279f, 0.194156f}, {-0.0191211f, 0.0159473f}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(lo[k], want[k][0]) << "axis " << k;
        EXPECT_FLOAT_EQ(hi[k], want[k][1]) << "axis " << k;
    }
}

TEST(UiStartupData, CardMeshTellingRowsAreExact) {
    struct Row {
        uint32_t vertex;
        float values[9];
    };
    const Row rows[] = {
        {0, {0.0912178f, -0.193279f, -0.00021166f, 0, 5.88242e-07f, 0.286294f, -0.958142f, 0.687577f, 0.102973f}},
        {1, {-0.0912843f, -0.193279f, -0.000211652f, 0, -4.73781e-07f, 0.286295f, -0.958142f, 0.312262f, 0.102973f}},
        {2, {-0.194579f, -0.161228f, -0.000211655f, 0, -0.967675f, 0.205673f, 0.145962f, 0.1034f, 0.16881f}},
        {100, {-0.18327f, 0.192912f, -0.0143618f, 0, -0.446365f, -1.67136e-06f, 0.894851f, 0.106363f, 0.909223f}},
        {183, {0.186904f, 0.191041f, 0.000944031f, 0, 0.427808f, 1.65947e-06f, 0.90387f, 0.860287f, 0.890169f}},
    };
    for (const Row& row : rows)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(UI_CARD_MESH_VERTICES[row.vertex][k], row.values[k]) << "vertex " << row.vertex << " word " << k;
}

TEST(UiStartupData, CardMeshIndicesFormAClosedCardInFourGroups) {
    const uint16_t start[] = {8, 9, 1, 1, 0, 8, 1, 9, 20, 20, 21, 1};
    for (size_t i = 0; i < sizeof(start) / sizeof(start[0]); ++i)
        EXPECT_EQ(UI_CARD_MESH_INDICES[i], start[i]) << i;
    uint32_t triangles = 0;
    for (uint32_t count : UI_CARD_MESH_GROUP_TRIANGLES) {
        EXPECT_GT(count, 0u);
        triangles += count;
    }
    EXPECT_EQ(triangles * 3, UI_CARD_MESH_INDEX_COUNT);

    // Apart from the back plate, every edge of the slab is shared by exactly two triangles,
    // once in each direction: the body is closed and consistently wound.
    std::map<std::pair<uint16_t, uint16_t>, int> edges;
    uint32_t slabIndices = (UI_CARD_MESH_INDEX_COUNT - 3 * UI_CARD_MESH_GROUP_TRIANGLES[3]);
    bool used[UI_CARD_MESH_VERTEX_COUNT] = {};
    for (uint32_t i = 0; i < UI_CARD_MESH_INDEX_COUNT; i += 3) {
        for (int k = 0; k < 3; ++k) {
            uint16_t a = UI_CARD_MESH_INDICES[i + k], b = UI_CARD_MESH_INDICES[i + (k + 1) % 3];
            ASSERT_LT(a, UI_CARD_MESH_VERTEX_COUNT);
            used[a] = true;
            if (i < slabIndices)
                ++edges[{a, b}];
        }
    }
    for (bool u : used)
        EXPECT_TRUE(u);
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
}

TEST(UiStartupData, CardMeshMakesAGroupedGeosetThatARayHits) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    IGrTransformResetStacks();
    HGrGeoset geoset = GrGeosetCreateGrouped(UI_CARD_MESH_VERTEX_COUNT, UI_CARD_MESH_FVF, UI_CARD_MESH_VERTICES,
                                             UI_CARD_MESH_INDEX_COUNT, UI_CARD_MESH_INDICES, UI_CARD_MESH_GROUPS,
                                             nullptr, 0, nullptr, 0);
    ASSERT_TRUE(geoset);
    // Straight at the card from the viewer's side, and just past its edge.
    float distance = 10;
    EXPECT_TRUE(GrGeosetIntersect(geoset, Vec3{0.05f, 0.05f, -1.3f}, Vec3{0, 0, 1}, 0, &distance));
    EXPECT_NEAR(distance, 1.3f, 0.03f);
    distance = 10;
    EXPECT_FALSE(GrGeosetIntersect(geoset, Vec3{0.21f, 0.0f, -1.3f}, Vec3{0, 0, 1}, 0, &distance));
    HandleClose(geoset);
    IGrTransformResetStacks();
    IGrIdShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST(UiStartupData, LastTravelStartsAsNone) {
    UiStartupDataInit();
    UiLastTravel* travel = UiStartupDataLastTravel();
    EXPECT_EQ(travel->kind, UI_LAST_TRAVEL_KIND_NONE);
    EXPECT_EQ(travel->map, 880u);
    EXPECT_EQ(travel->region, -3);
    EXPECT_EQ(travel->language, -1);
    EXPECT_EQ(travel->district, 0u);
    travel->map = 5;
    UiStartupDataShutdown();
    EXPECT_EQ(UiStartupDataLastTravel()->map, 880u);
}

}  // namespace
