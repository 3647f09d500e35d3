#include "Engine/Gr/GrId.h"

#include "Engine/Gr/GrDevice.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <memory>

namespace {

class CTestIdObject : public CGrIdObject {
public:
    explicit CTestIdObject(uint32_t type) { IGrIdObjectAssignId(this, type); }
};

class GrIdTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_devices.clear();
        IGrIdShutdown();
    }
    CGrDevice* AddDevice() {
        m_devices.push_back(std::make_unique<CGrDevice>(GR_INTERFACE_DX9));
        return m_devices.back().get();
    }
    // The records of one device's next flush.
    std::vector<GrDdiRecord> Flush(CGrDevice* device) {
        m_driver.Clear();
        GrDeviceFlushQueues(device);
        for (const GrDdiCall& call : m_driver.m_calls)
            EXPECT_EQ(call.deviceId, device->m_id);
        return m_driver.Records();
    }

    CGrDdiRecorder m_driver{GR_INTERFACE_DX9};
    std::vector<std::unique_ptr<CGrDevice>> m_devices;
};

std::vector<uint32_t> SetBits(const GrDdiRecord& record) {
    std::vector<uint32_t> bits;
    uint32_t words = record.Word(8);
    EXPECT_EQ(record.bytes.size(), 12 + 4 * words);
    for (uint32_t w = 0; w < words; ++w)
        for (uint32_t b = 0; b < 32; ++b)
            if ((record.Word(12 + 4 * w) >> b) & 1)
                bits.push_back(32 * w + b);
    return bits;
}

}  // namespace

TEST_F(GrIdTest, FirstIdOfEveryKindIsOneAndAFreedFiveComesBackFirst) {
    for (uint32_t type = 0; type < DDI_IDS; ++type) {
        CTestIdObject object(type);
        EXPECT_EQ(object.m_id, 1u) << type;
        EXPECT_EQ(object.m_type, type);
        EXPECT_EQ(IGrIdGetObject(type, 1), &object);
    }
    std::vector<std::unique_ptr<CTestIdObject>> objects;
    for (int i = 0; i < 8; ++i)
        objects.push_back(std::make_unique<CTestIdObject>(DDI_ID_GEOSET));
    EXPECT_EQ(objects[4]->m_id, 5u);
    objects[4].reset();
    CTestIdObject reused(DDI_ID_GEOSET);
    EXPECT_EQ(reused.m_id, 5u);
    CTestIdObject fresh(DDI_ID_GEOSET);
    EXPECT_EQ(fresh.m_id, 9u);
}

TEST_F(GrIdTest, DestructionLeavesTheObjectUnassigned) {
    alignas(CTestIdObject) unsigned char storage[sizeof(CTestIdObject)];
    CTestIdObject* object = new (storage) CTestIdObject(DDI_ID_MODEL);
    object->~CTestIdObject();
    // The base's fields are what remains; a later object takes the freed id.
    CTestIdObject next(DDI_ID_MODEL);
    EXPECT_EQ(next.m_id, 1u);
}

TEST_F(GrIdTest, FreesReachOnlyTheDevicesThatMarkedTheId) {
    CGrDevice* devices[3] = {AddDevice(), AddDevice(), AddDevice()};
    auto texture = std::make_unique<CTestIdObject>(DDI_ID_TEXTURE);
    auto other = std::make_unique<CTestIdObject>(DDI_ID_TEXTURE);
    auto model = std::make_unique<CTestIdObject>(DDI_ID_MODEL);
    IGrIdMarkCreated(devices[0]->m_id, DDI_ID_TEXTURE, texture->m_id);
    IGrIdMarkCreated(devices[2]->m_id, DDI_ID_TEXTURE, texture->m_id);
    uint32_t freedId = texture->m_id;
    texture.reset();
    other.reset();  // marked nowhere
    model.reset();  // its kind was never marked
    // A second free of the same id finds its marks cleared.
    GrIdFree(DDI_ID_TEXTURE, freedId);

    struct Case {
        int device;
        bool freed;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        std::vector<GrDdiRecord> records = Flush(devices[c.device]);
        if (!c.freed) {
            EXPECT_TRUE(records.empty()) << c.device;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.device;
        DdiCmdFreeId free = records[0].As<DdiCmdFreeId>();
        EXPECT_EQ(free.hdr.size, 16u);
        EXPECT_EQ(free.hdr.type, DDI_CMD_FREE_ID);
        EXPECT_EQ(free.idType, DDI_ID_TEXTURE);
        EXPECT_EQ(free.id, freedId);
    }
}

// Within one flush the driver sees frees, then texture creation, then the frame's drawing,
// whatever order they were produced in.
TEST_F(GrIdTest, FreesThenTextureCreationThenDrawing) {
    CGrDevice* device = AddDevice();
    auto stale = std::make_unique<CTestIdObject>(DDI_ID_TEXTURE);
    IGrIdMarkCreated(device->m_id, DDI_ID_TEXTURE, stale->m_id);
    static_cast<DdiCmd*>(GrDeviceQueueAppend(device, 2, sizeof(DdiCmdPresent)))->type = DDI_CMD_PRESENT;
    uint32_t needed[] = {4};
    IGrIdMarkTexturesUsed(device->m_id, 1, needed, 1, 0);
    stale.reset();
    std::vector<GrDdiRecord> records = Flush(device);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, DDI_CMD_FREE_ID);
    EXPECT_EQ(records[1].type, DDI_CMD_CREATE_TEXTURES);
    EXPECT_EQ(SetBits(records[1]), std::vector<uint32_t>{4});
    EXPECT_EQ(records[2].type, DDI_CMD_PRESENT);
}

TEST_F(GrIdTest, CreateTexturesBeforeAndAfterTheFirstMark) {
    CGrDevice* device = AddDevice();
    CGrDevice* unmarked = AddDevice();
    EXPECT_TRUE(Flush(device).empty());
    uint32_t ids[] = {3, 40};
    IGrIdMarkTexturesUsed(device->m_id, 2, ids, 3, 0);

    std::vector<GrDdiRecord> first = Flush(device);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].type, DDI_CMD_CREATE_TEXTURES);
    EXPECT_EQ(SetBits(first[0]), (std::vector<uint32_t>{3, 40}));
    // The set keeps its length and goes out every flush, empty once sent.
    for (int i = 0; i < 2; ++i) {
        std::vector<GrDdiRecord> later = Flush(device);
        ASSERT_EQ(later.size(), 1u);
        EXPECT_EQ(later[0].Word(8), 2u);
        EXPECT_TRUE(SetBits(later[0]).empty());
    }
    EXPECT_TRUE(Flush(unmarked).empty());
}

TEST_F(GrIdTest, TexturesTakenFromAListByTheStageMask) {
    std::vector<uint32_t> long32(32), long40(40);
    for (uint32_t i = 0; i < 32; ++i)
        long32[i] = 100 + i;
    for (uint32_t i = 0; i < 40; ++i)
        long40[i] = 200 + i;
    long40[5] = DDI_INVALID_ID;
    struct Case {
        std::vector<uint32_t> ids;
        uint32_t mask;
        std::vector<uint32_t> taken;
    } cases[] = {
        {{7, 8, 9}, 0x5, {7, 9}},
        {{7, 8, 9}, 0, {}},
        {{7, DDI_INVALID_ID, 9}, 0xFFFFFFFF, {7, 9}},
        {{1, 2}, 0xFFFFFFFC, {}},
        {long32, 0, long32},
        {long40, 1, {}},
    };
    {
        std::vector<uint32_t> all(long40);
        all.erase(all.begin() + 5);
        cases[5].taken = all;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CGrDevice* device = AddDevice();
        const Case& c = cases[i];
        IGrIdMarkTexturesUsed(device->m_id, (uint32_t)c.ids.size(), c.ids.data(), c.mask, 3);
        std::vector<GrDdiRecord> records = Flush(device);
        if (c.taken.empty()) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(SetBits(records[0]), c.taken);
    }
}

TEST_F(GrIdTest, TextureChangesReachTheDevicesThatCreatedTheTexture) {
    CGrDevice* first = AddDevice();
    CGrDevice* second = AddDevice();
    const uint32_t change[4] = {1, 2, 30, 40};
    GrIdTextureChanged(6, change);  // no texture ever marked
    EXPECT_TRUE(Flush(first).empty());
    IGrIdMarkCreated(second->m_id, DDI_ID_TEXTURE, 6);
    IGrIdMarkCreated(first->m_id, DDI_ID_TEXTURE, 7);
    GrIdTextureChanged(6, change);
    EXPECT_TRUE(Flush(first).empty());
    std::vector<GrDdiRecord> records = Flush(second);
    ASSERT_EQ(records.size(), 1u);
    DdiCmdUpdateTexture update = records[0].As<DdiCmdUpdateTexture>();
    EXPECT_EQ(update.hdr.size, 28u);
    EXPECT_EQ(update.hdr.type, DDI_CMD_UPDATE_TEXTURE);
    EXPECT_EQ(update.textureId, 6u);
    EXPECT_EQ(std::vector<uint32_t>(update.change, update.change + 4), (std::vector<uint32_t>{1, 2, 30, 40}));
}

TEST_F(GrIdTest, ADestroyedDeviceGetsNoMoreFrees) {
    CGrDevice* device = AddDevice();
    auto texture = std::make_unique<CTestIdObject>(DDI_ID_TEXTURE);
    IGrIdMarkCreated(device->m_id, DDI_ID_TEXTURE, texture->m_id);
    m_devices.clear();
    // The device's id may be reused by a new device, which must not inherit the marks.
    CGrDevice* next = AddDevice();
    texture.reset();
    EXPECT_TRUE(Flush(next).empty());
}

static void AssignTwice() {
    CTestIdObject object(DDI_ID_MODEL);
    IGrIdObjectAssignId(&object, DDI_ID_MODEL);
}
static void AssignBadKind() {
    CTestIdObject object(DDI_IDS);
}
static void DestroyReferenced() {
    CTestIdObject object(DDI_ID_MODEL);
    object.IncRef();
}
static void GetIdZero() {
    IGrIdGetObject(DDI_ID_TEXTURE, 0);
}
static void GetFreeId() {
    { CTestIdObject object(DDI_ID_TEXTURE); }
    IGrIdGetObject(DDI_ID_TEXTURE, 1);
}
static void NegativeDepth() {
    uint32_t id = 1;
    IGrIdMarkTexturesUsed(1, 1, &id, 1, -1);
}

TEST(GrIdDeathTest, MisuseStops) {
    EXPECT_ASSERT(AssignTwice(), "m_id == DDI_INVALID_ID");
    EXPECT_ASSERT(AssignBadKind(), "type < DDI_IDS");
    EXPECT_ASSERT(DestroyReferenced(), "!m_refCount");
    EXPECT_ASSERT(GetIdZero(), "ptr");
    EXPECT_ASSERT(GetFreeId(), "!index || m_refArray[index]");
    EXPECT_ASSERT(NegativeDepth(), "depth >= 0");
    EXPECT_ASSERT(IGrIdMarkCreated(1, DDI_IDS, 1), "type < DDI_IDS");
    EXPECT_ASSERT(GrIdFree(DDI_IDS, 1), "type < DDI_IDS");
}
