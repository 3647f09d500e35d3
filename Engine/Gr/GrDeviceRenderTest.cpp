#include "Engine/Gr/GrDeviceRender.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrLight.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrPerf.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <deque>
#include <math.h>
#include <random>
#include <vector>

namespace {

// One written item of a batch, as the driver reads it.
struct Item {
    uint32_t type;
    std::vector<uint8_t> bytes;
    template <class T>
    T As() const {
        T value{};
        memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
};

struct Batch {
    DdiCmdDrawBatch header;
    std::vector<Item> items;
    std::vector<DdiCmdBatchSubmodel> Submodels() const {
        std::vector<DdiCmdBatchSubmodel> out;
        for (const Item& item : items)
            if (item.type == DDI_CMD_BATCH_SUBMODEL || item.type == DDI_CMD_BATCH_GEOSET_SUBMODEL)
                out.push_back(item.As<DdiCmdBatchSubmodel>());
        return out;
    }
};

class GrDeviceRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        m_ptr = IGrDeviceGet(m_device);
        ASSERT_TRUE(IGrDeviceSendPendingChanges(m_ptr));
        m_driver.Clear();
    }
    void TearDown() override {
        HandleClose(m_device);
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }
    GrSubmodel* Add(uint32_t group, uint32_t shader, uint32_t material, float depth, uint32_t frustum = 1) {
        GrSubmodel& s = m_submodels.emplace_back();
        s.m_modelId = 7;
        s.m_index = (uint32_t)m_submodels.size() - 1;
        s.m_geometryId = DDI_INVALID_ID;
        s.m_geosetId = 40 + s.m_index;
        s.m_sortOrder = group;
        s.m_depth = depth;
        s.m_shaderId = shader;
        s.m_shaderFlags = 0;
        s.m_materialId = material;
        s.m_materialFlags = 0;
        s.m_frustumId = frustum;
        s.m_color = 0xFF80FE02;
        s.m_lightZone = s.m_privateLightZone = nullptr;
        s.m_bound = {};
        s.m_lightMask = 0xDEAD;
        s.m_provider = nullptr;
        s.m_geoset = nullptr;
        m_groups[group].Add(&s);
        return &s;
    }
    // Submits the groups and returns the batches the driver received.
    std::vector<Batch> Submit(uint32_t flags = 0) {
        IGrDeviceOpenFrame(m_ptr);
        IGrDeviceRenderGroups(m_ptr, m_groups, flags);
        EXPECT_TRUE(GrDeviceFlush(m_device));
        std::vector<Batch> batches;
        for (const GrDdiRecord& record : m_driver.OfType(DDI_CMD_DRAW_BATCH)) {
            Batch batch;
            batch.header = record.As<DdiCmdDrawBatch>();
            EXPECT_EQ(batch.header.hdr.size, sizeof(DdiCmdDrawBatch));
            EXPECT_EQ(batch.header.batchBytes, record.bytes.size());
            size_t at = sizeof(DdiCmdDrawBatch);
            while (at + sizeof(DdiCmd) <= record.bytes.size()) {
                DdiCmd hdr;
                memcpy(&hdr, record.bytes.data() + at, sizeof(hdr));
                EXPECT_GE(hdr.size, sizeof(DdiCmd));
                if (hdr.size < sizeof(DdiCmd))
                    break;
                batch.items.push_back({hdr.type, std::vector<uint8_t>(record.bytes.begin() + at,
                                                                      record.bytes.begin() + at + hdr.size)});
                at += hdr.size;
            }
            batches.push_back(batch);
        }
        m_driver.Clear();
        for (TArray<GrSubmodel*>& group : m_groups)
            group.Trim(0);
        return batches;
    }

    CGrDdiRecorder m_driver{GR_INTERFACE_DX9};
    HGrDevice m_device = nullptr;
    CGrDevice* m_ptr = nullptr;
    std::deque<GrSubmodel> m_submodels;
    TArray<GrSubmodel*> m_groups[GR_SORTS];
};

TEST(GrDeviceRenderSort, GroupsHaveTheirSortTypes) {
    const uint32_t expected[GR_SORTS] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2};
    for (uint32_t g = 0; g < GR_SORTS; ++g)
        EXPECT_EQ(IGrDeviceRenderGetSortType(g), expected[g]) << g;
}

TEST_F(GrDeviceRenderTest, ComparisonPerSortType) {
    // Shader 5 is nearest at 1 (through the submodel in group 3), shader 2 at 4.
    GrSubmodel* near5 = Add(3, 5, 9, 1);
    Add(3, 2, 8, 4);
    Submit();
    auto make = [](uint32_t shader, uint32_t material, float depth, uint32_t frustum) {
        GrSubmodel s{};
        s.m_shaderId = shader, s.m_materialId = material, s.m_depth = depth, s.m_frustumId = frustum;
        return s;
    };
    EXPECT_EQ(IGrDeviceRenderGetShaderDistance(5), 1.0f);
    EXPECT_EQ(IGrDeviceRenderGetMaterialDistance(8), 4.0f);
    struct Case {
        const char* name;
        uint32_t sortType;
        GrSubmodel a, b;
        bool aFirst, bFirst;
    };
    const Case cases[] = {
        {"by key: nearer shader first", 1, make(5, 9, 50, 0), make(2, 8, 0, 0), true, false},
        {"by key: same shader, nearer material first", 1, make(5, 9, 9, 0), make(5, 8, 0, 0), true, false},
        {"by key: same material, smaller frustum first", 1, make(5, 9, 0, 1), make(5, 9, 0, 2), true, false},
        {"by key: all equal", 1, make(5, 9, 3, 1), make(5, 9, 0, 1), false, false},
        {"back to front: farther first", 2, make(9, 9, 10, 9), make(1, 1, 5, 1), true, false},
        {"back to front: equal depth by shader", 2, make(1, 9, 5, 9), make(2, 1, 5, 1), true, false},
        {"back to front: then material", 2, make(1, 1, 5, 9), make(1, 2, 5, 1), true, false},
        {"back to front: then frustum", 2, make(1, 1, 5, 1), make(1, 1, 5, 2), true, false},
        {"by state: shader", 3, make(1, 9, 0, 9), make(2, 1, 9, 1), true, false},
        {"by state: material", 3, make(1, 1, 9, 9), make(1, 2, 0, 1), true, false},
        {"by state: all equal", 3, make(1, 1, 9, 1), make(1, 1, 0, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IGrDeviceRenderPrecedes(c.sortType, &c.a, &c.b), c.aFirst);
        EXPECT_EQ(IGrDeviceRenderPrecedes(c.sortType, &c.b, &c.a), c.bFirst);
    }
    (void)near5;
}

TEST_F(GrDeviceRenderTest, EachGroupIsSortedByItsRule) {
    // A type-1, a type-2 and a type-3 group, filled in scrambled order.
    for (uint32_t i = 0; i < 40; ++i) {
        Add(2, (i * 7) % 5, (i * 3) % 4, (float)((i * 13) % 11), i % 3);
        Add(6, (i * 7) % 5, (i * 3) % 4, (float)((i * 13) % 11), i % 3);
        Add(13, (i * 7) % 5, (i * 3) % 4, (float)((i * 13) % 11), i % 3);
    }
    uint32_t groupOf[3] = {2, 6, 13};
    std::vector<Batch> batches = Submit();
    ASSERT_EQ(batches.size(), 1u);
    std::vector<DdiCmdBatchSubmodel> items = batches[0].Submodels();
    ASSERT_EQ(items.size(), 120u);
    // Groups in order, each in its order: no item precedes the one before it.
    for (uint32_t part = 0; part < 3; ++part)
        for (uint32_t i = 1; i < 40; ++i) {
            const GrSubmodel& before = m_submodels[items[part * 40 + i - 1].submodel];
            const GrSubmodel& after = m_submodels[items[part * 40 + i].submodel];
            EXPECT_EQ(after.m_sortOrder, groupOf[part]);
            EXPECT_FALSE(IGrDeviceRenderPrecedes(IGrDeviceRenderGetSortType(groupOf[part]), &after, &before))
                << part << " " << i;
        }
}

TEST_F(GrDeviceRenderTest, SequenceNumbersAndRuns) {
    Add(1, 3, 2, 2);  // type 1: material 1 (nearest at 1) before material 2 (at 2)
    Add(1, 3, 1, 1);
    Add(1, 3, 1, 1);
    Add(5, 4, 5, 7);  // type 2: every item its own number, farthest first
    Add(5, 3, 5, 9);
    Add(5, 3, 5, 8);
    Add(12, 4, 5, 0);
    Add(12, 4, 5, 0);
    std::vector<Batch> batches = Submit();
    ASSERT_EQ(batches.size(), 1u);
    std::vector<uint32_t> types;
    std::vector<uint32_t> sequences;
    for (const Item& item : batches[0].items) {
        types.push_back(item.type);
        if (item.type == DDI_CMD_BATCH_GEOSET_SUBMODEL)
            sequences.push_back(item.As<DdiCmdBatchSubmodel>().sequence);
    }
    constexpr uint32_t S = DDI_CMD_BATCH_SHADER, M = DDI_CMD_BATCH_MATERIAL, G = DDI_CMD_BATCH_GEOSET_SUBMODEL;
    EXPECT_EQ(types, (std::vector<uint32_t>{S, M, G, G, M, G, M, G, G, S, G, G, G}));
    EXPECT_EQ(sequences, (std::vector<uint32_t>{1, 1, 1, 2, 3, 4, 5, 5}));
    DdiCmdBatchShader shader = batches[0].items[0].As<DdiCmdBatchShader>();
    EXPECT_EQ(shader.shaderId, 3u);
    DdiCmdBatchMaterial material = batches[0].items[4].As<DdiCmdBatchMaterial>();
    EXPECT_EQ(material.materialId, 2u);
    EXPECT_EQ(material.sortDistance, 2.0f);
    EXPECT_EQ(batches[0].header.ambient, 0u);
}

TEST_F(GrDeviceRenderTest, ItemsCarryTheSubmodel) {
    GrSubmodel* halved = Add(12, 1, 1, 0);
    halved->m_materialFlags = GR_MATERIAL_HALF_COLOR;
    halved->m_color = 0xFF80FE03;
    DdiSubmodelConstant constant = {3, {1, 2, 3, 4}};
    halved->m_constants.Add(constant);
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION | GR_FVF_NORMAL);
    GrSubmodel* provided = Add(12, 1, 1, 0, 2);
    provided->m_provider = static_cast<CIGrGeometry*>(HandleGetObject(dynaset, GR_DYNASET_ACCESS_KEY));
    provided->m_geometryId = provided->m_provider->m_id;
    provided->m_shaderFlags = GR_SHADER_LIT;
    std::vector<Batch> batches = Submit();
    ASSERT_EQ(batches.size(), 1u);
    std::vector<DdiCmdBatchSubmodel> items = batches[0].Submodels();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(batches[0].items[2].type, DDI_CMD_BATCH_GEOSET_SUBMODEL);
    EXPECT_EQ(items[0].color, 0x7F407F01u);
    EXPECT_EQ(items[0].geometryId, halved->m_geosetId);
    EXPECT_EQ(items[0].modelId, 7u);
    EXPECT_EQ(items[0].constantCount, 1u);
    EXPECT_EQ(items[0].constants, halved->m_constants.Ptr());
    EXPECT_EQ(items[0].lightMask, 0u);
    EXPECT_EQ(batches[0].items[3].type, DDI_CMD_BATCH_SUBMODEL);
    EXPECT_EQ(items[1].geometryId, provided->m_geometryId);
    EXPECT_EQ(items[1].color, 0xFF80FE02u);
    EXPECT_EQ(provided->m_lightMask, 0u);
    HandleClose(dynaset);
}

TEST_F(GrDeviceRenderTest, KeptDistancesStartAtZero) {
    // Flag 0x1 on ids never seen: their distances are 0, so the group falls back to id order.
    Add(1, 1000, 1000, 5);
    Add(1, 999, 1001, 50);
    std::vector<Batch> batches = Submit(GR_RENDER_KEEP_DISTANCES);
    EXPECT_EQ(IGrDeviceRenderGetShaderDistance(1000), 0.0f);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].Submodels()[0].submodel, 1u);
}

TEST_F(GrDeviceRenderTest, NothingQueuedForNothingToDraw) {
    EXPECT_TRUE(Submit().empty());
    GrDeviceRenderModels(m_device, 0, nullptr, 0);
    EXPECT_TRUE(m_ptr->InSubFrame());
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_TRUE(m_driver.OfType(DDI_CMD_DRAW_BATCH).empty());
}

TEST_F(GrDeviceRenderTest, DebugModeSubstitutesTheMaterials) {
    GrDeviceSetDebugMode(m_device, GR_DEBUG_MATERIAL_CLASS);
    ASSERT_TRUE(m_ptr->m_debug);
    CRefObject stand;  // the substitute materials' stand-in holder; only its presence is read
    GrDebugSlot built[GR_DEBUG_SLOTS];  // the real substitutes, put back for their release
    for (unsigned slot = 0; slot < GR_DEBUG_SLOTS; ++slot) {
        built[slot] = m_ptr->m_debug->m_slots[slot];
        m_ptr->m_debug->m_slots[slot] = {&stand, 100 + slot, 200 + slot, 300 + slot, slot == 2 ? 0x2000u : 0u};
    }
    Add(13, 1, 1, 0)->m_shaderFlags = GR_SHADER_TRANSLUCENT;
    Add(13, 2, 2, 0);
    std::vector<Batch> batches = Submit();
    for (unsigned slot = 0; slot < GR_DEBUG_SLOTS; ++slot)
        m_ptr->m_debug->m_slots[slot] = built[slot];
    ASSERT_EQ(batches.size(), 1u);
    std::vector<DdiCmdBatchSubmodel> items = batches[0].Submodels();
    ASSERT_EQ(items.size(), 2u);
    // Shader 1 is translucent (pair 1, slot 2), shader 2 opaque (slot 0).
    EXPECT_EQ(batches[0].items[0].As<DdiCmdBatchShader>().shaderId, 202u);
    EXPECT_EQ(batches[0].items[1].As<DdiCmdBatchMaterial>().materialId, 102u);
    EXPECT_EQ(items[0].materialFlags, 0x2000u);
    EXPECT_EQ(items[0].color, 0x7F407F01u);
    EXPECT_EQ(items[1].materialFlags, 0u);
}

// Zones of lights that all reach the submodels' bound.
class GrDeviceRenderLightTest : public GrDeviceRenderTest {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        GrDeviceRenderTest::SetUp();
        IGrLightReleaseSlots();
    }
    void TearDown() override {
        for (HGrLight light : m_lights)
            HandleClose(light);
        for (HGrLightZone zone : m_zones)
            HandleClose(zone);
        IGrLightReleaseSlots();
        GrDeviceRenderTest::TearDown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    GrLightZone* Zone(int lights) {
        HGrLightZone zone = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
        m_zones.push_back(zone);
        const uint8_t white[3] = {255, 255, 255};
        for (int i = 0; i < lights; ++i)
            m_lights.push_back(GrLightCreateInZone(zone, GR_LIGHT_OMNI, white, 1));
        return IGrLightZoneGet(zone);
    }
    GrSubmodel* Lit(uint32_t shader, GrLightZone* zone) {
        GrSubmodel* s = Add(12, shader, 1, 0);
        s->m_shaderFlags = GR_SHADER_LIT;
        s->m_lightZone = zone;
        GrBoundFromBox(&s->m_bound, {-1, -1, -1}, {1, 1, 1});
        return s;
    }
    PropContext* m_context = nullptr;
    std::vector<HGrLight> m_lights;
    std::vector<HGrLightZone> m_zones;
};

TEST_F(GrDeviceRenderLightTest, ABatchEndsWhenTheLightSlotsRunOut) {
    GrLightZone* a = Zone(20);
    GrLightZone* b = Zone(20);
    GrLightZone* crowded = Zone(33);
    Lit(1, a);
    Lit(2, b);  // 12 slots left after the first: a batch of its own
    Lit(3, a);  // a's lights lost 8 slots to b's: again its own
    Lit(4, crowded);  // more lights than slots, yet taken as its batch's first
    Lit(5, a)->m_shaderFlags = 0;  // unlit: no binding
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION | GR_FVF_TEXCOORD0);
    GrSubmodel* flat = Lit(6, a);  // lit shader, but no normals
    flat->m_provider = static_cast<CIGrGeometry*>(HandleGetObject(dynaset, GR_DYNASET_ACCESS_KEY));
    flat->m_geometryId = flat->m_provider->m_id;
    std::vector<Batch> batches = Submit();
    ASSERT_EQ(batches.size(), 4u);
    std::vector<size_t> sizes;
    for (const Batch& batch : batches)
        sizes.push_back(batch.Submodels().size());
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 1, 1, 3}));
    auto bits = [](uint32_t mask) { return __builtin_popcount(mask); };
    EXPECT_EQ(bits(batches[0].Submodels()[0].lightMask), 20);
    EXPECT_EQ(bits(batches[1].Submodels()[0].lightMask), 20);
    EXPECT_EQ(bits(batches[2].Submodels()[0].lightMask), 20);
    EXPECT_EQ(batches[3].Submodels()[0].lightMask, 0xFFFFFFFFu);
    EXPECT_EQ(batches[3].Submodels()[1].lightMask, 0u);
    EXPECT_EQ(batches[3].Submodels()[2].lightMask, 0u);
    HandleClose(dynaset);
}

// The group sort as first written: the pairwise comparison inside the quicksort. The keyed
// sort must leave every item, equal ones included, where this one does.
void ReferenceSort(GrSubmodel** items, uint32_t count, uint32_t sortType) {
    struct Range {
        int32_t low, high;
    };
    Range stack[32];
    unsigned depth = 0;
    int32_t low = 0, high = (int32_t)count - 1;
    for (;;) {
        while (low < high) {
            GrSubmodel* pivot = items[low + (high - low) / 2];
            int32_t i = low, j = high;
            while (i <= j) {
                while (IGrDeviceRenderPrecedes(sortType, items[i], pivot))
                    ++i;
                while (IGrDeviceRenderPrecedes(sortType, pivot, items[j]))
                    --j;
                if (i <= j) {
                    GrSubmodel* swap = items[i];
                    items[i++] = items[j];
                    items[j--] = swap;
                }
            }
            if (j - low < high - i) {
                if (i < high)
                    stack[depth++] = {i, high};
                high = j;
            } else {
                if (low < j)
                    stack[depth++] = {low, j};
                low = i;
            }
        }
        if (!depth)
            return;
        --depth;
        low = stack[depth].low;
        high = stack[depth].high;
    }
}

TEST_F(GrDeviceRenderTest, KeyedSortLeavesItemsWhereThePairwiseSortDoes) {
    std::mt19937 random(159);
    // Distances for shaders and materials 1 to 30; higher ids stay beyond the tables.
    for (uint32_t i = 1; i <= 30; ++i)
        Add(1 + i % 3, i, 31 - i, (float)(random() % 7));
    Submit();
    const float special[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e30f, -1.0f, 1e-40f};
    struct Shape {
        const char* name;
        uint32_t count, ids, depths;
        bool specials;
    };
    const Shape shapes[] = {
        {"empty", 0, 4, 4, false},
        {"one", 1, 4, 4, false},
        {"two", 2, 2, 2, false},
        {"all equal", 50, 1, 1, false},
        {"many ties", 300, 3, 3, false},
        {"few ties", 2000, 40, 1000, false},
        {"beyond the tables", 400, 60, 20, false},
        {"odd values", 400, 5, 5, true},
    };
    for (const Shape& shape : shapes) {
        for (uint32_t sortType = GR_SORT_TYPE_BY_KEY; sortType <= GR_SORT_TYPE_BY_STATE; ++sortType) {
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(::testing::Message() << shape.name << " type " << sortType << " round " << round);
                std::deque<GrSubmodel> pool;
                std::vector<GrSubmodel*> ours, reference;
                for (uint32_t n = 0; n < shape.count; ++n) {
                    GrSubmodel& s = pool.emplace_back();
                    s.m_index = n;
                    s.m_shaderId = 1 + random() % shape.ids;
                    s.m_materialId = 1 + random() % shape.ids;
                    s.m_frustumId = random() % 3;
                    s.m_depth = (float)(random() % shape.depths) * 0.5f;
                    if (shape.specials && random() % 3 == 0)
                        s.m_depth = special[random() % 8];
                    ours.push_back(&s);
                }
                reference = ours;
                IGrDeviceRenderSort(ours.data(), (uint32_t)ours.size(), sortType);
                ReferenceSort(reference.data(), (uint32_t)reference.size(), sortType);
                ASSERT_EQ(ours, reference);
            }
        }
    }
}

using GrDeviceRenderDeathTest = GrDeviceRenderTest;

TEST_F(GrDeviceRenderDeathTest, GroupZeroStops) {
    TestSupportUseSafeDeathTests();
    Add(0, 1, 1, 0);
    EXPECT_ASSERT(IGrDeviceRenderGroups(m_ptr, m_groups, 0), "!array[GR_SORT_DEFAULT].Count()");
    m_groups[0].Trim(0);
    GrSubmodel* a = Add(1, 1, 1, 0);
    EXPECT_ASSERT(IGrDeviceRenderSort(&a, 1, 4), "No valid case for switch variable 's_sortType[sortGroup]'");
}

}  // namespace
