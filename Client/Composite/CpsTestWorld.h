#pragma once
// The composite tests' world: the model system on the recording device with a fresh data
// archive, the character, mission and item clients' slots, the agent model with character
// records, and model files written for the composites: skeletons with the four link points,
// items with and without an armour texture, and monsters with a skin.

#include "Base/Rtl/File.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsBase.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsData.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestCompositeData.h"
#include "Tests/Support/TestLogLines.h"

#include <string>

inline const bool g_cpsSlots = (CharTestRegisterModule(), ItemCliRegisterSlot(), true);

namespace CpsTest {

constexpr uint32_t SKELETON_FILE = 0x7101;  // 72 units high
constexpr uint32_t TALL_FILE = 0x7102;      // 120 units high
constexpr uint32_t SHORT_FILE = 0x7103;     // 24 units high
constexpr uint32_t COMPOSITED_FILE = 0x7104;  // a skeleton that takes composite geometry
constexpr uint32_t ARMOUR_FILE = 0x7201;    // an item with an armour texture
constexpr uint32_t PLAIN_FILE = 0x7202;     // an item without one
constexpr uint32_t PART_FILE = 0x7203;      // a composite part: a box on bone 0
constexpr uint32_t MISSING_FILE = 0x7299;   // an item not downloaded yet
constexpr uint32_t ARMOUR_TEXTURE = 0x7301;
constexpr uint32_t MONSTER_FILE = 0x7401;  // a monster whose geometry draws the skin
constexpr uint32_t SKIN_TEXTURE = 0x7501;
constexpr uint32_t ARMOUR_GREY = 0xFF808080;
constexpr uint32_t SKIN_RED = 0xFFC04040;
// Items' colour word meaning no dye (the quantised form's identity).
constexpr uint32_t NO_DYE = 0xe038;

inline const uint32_t LINK_KEYS[COMPOSITE_LINKS] = {0x0932b878, 0x5f19ea9b, 0x00009a20, 0x002ae38f};

inline std::u16string PathOf(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

// A quad drawn with a layer of the blit slot's texture.
inline TestModelGeometry Textured(uint8_t slot) {
    TestModelGeometry g;
    TestModelLayeredMtl m;
    TestModelShader s;
    s.texSlot = (uint8_t)(slot + 1);  // the file counts blit slots from 1
    s.texPathIndex = 0;
    m.shaders = {s};
    g.layered = {m};
    g.slotModeFlag = 1;
    TestModelGeoset quad;
    quad.modelFvf = 0x15;
    quad.vertexCount = 4;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        const float v[8] = {-30 + 60 * c[0], -40 + 80 * c[1], 0, 0, 0, -1, c[0], c[1]};
        quad.vertices.append((const char*)v, sizeof(v));
    }
    quad.indices = {0, 2, 1, 0, 3, 2};
    g.geosets = {quad};
    return g;
}

inline TestModelSkeleton Skeleton(float height) {
    TestModelSkeleton s;
    s.cylinders = {{0, 20, height, 0}};
    for (uint32_t key : LINK_KEYS)
        s.actionPoints.push_back({key, {0, 0, 0}, 0, 0});
    return s;
}

inline bool WriteModels() {
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelNames armour;
    armour.textures = {PathOf(ARMOUR_TEXTURE)};
    TestModelNames skin;
    skin.textures = {PathOf(SKIN_TEXTURE)};
    const TestModelSkeleton plain;
    const TestModelGeometry armoured = Textured(1), skinned = Textured(0);
    const TestModelSkeleton s72 = Skeleton(72), s120 = Skeleton(120), s24 = Skeleton(24);
    TestModelSkeleton composited = Skeleton(72);
    TestModelGeometry part;
    part.layered = {TestModelPlainMaterial()};
    const float low[3] = {-10, -10, -20}, high[3] = {10, 10, 0};
    part.geosets = {TestModelBoxOnBone(low, high, 0, 0)};
    composited.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    return TestModelWriteArchive(SKELETON_FILE, 2, TestModelExpanded(&boxes, &s72)) &&
           TestModelWriteArchive(TALL_FILE, 2, TestModelExpanded(&boxes, &s120)) &&
           TestModelWriteArchive(SHORT_FILE, 2, TestModelExpanded(&boxes, &s24)) &&
           TestModelWriteArchive(COMPOSITED_FILE, 2, TestModelExpanded(nullptr, &composited)) &&
           TestModelWriteArchive(ARMOUR_FILE, 2, TestModelExpanded(&armoured, &plain, armour)) &&
           TestModelWriteArchive(PLAIN_FILE, 2, TestModelExpanded(&boxes, &plain)) &&
           TestModelWriteArchive(PART_FILE, 2, TestModelExpanded(&part, nullptr)) &&
           TestModelWriteArchive(MONSTER_FILE, 2, TestModelExpanded(&skinned, &s72, skin)) &&
           TestModelWriteArchive(ARMOUR_TEXTURE, 0, GrTestImageFile({4, 4}, ARMOUR_GREY)) &&
           TestModelWriteArchive(SKIN_TEXTURE, 0, GrTestImageFile({4, 4}, SKIN_RED));
}

// The first pixel of a texture once its file and changes are in.
inline uint32_t FirstPixel(HGrTexture texture) {
    IGrTexturePrepare(IGrTextureGet(texture));
    return ((const uint32_t*)IGrTextureGet(texture)->m_data->m_bits[0])[0];
}

}  // namespace CpsTest

class CpsTestWorld : public ModelTestFixture {
protected:
    CpsTestWorld() : ModelTestFixture("CompositeTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        AgentRegisterDef(TN_AGENTDEF_CHAR, CharCliAgentCreate);
        float rect[4];
        MapGetRect(rect);
        AgentSetWorldDims(rect);
        ASSERT_TRUE(CpsTest::WriteModels());
        m_log.Read();
    }
    void TearDown() override {
        CompositeShutdown();
        EXPECT_EQ(ICompositeGetLiveCount(), 0u);
        CompositeDataFree();
        AgentDestroyAll(true);
        MapDestroy();
        IMissionCliReset();
        IMissionCliConfigClear();
        ModelTestFixture::TearDown();
    }

    // An item of the client's: file, type, colour word, dye byte and flags.
    static uint32_t Item(uint32_t itemId, uint32_t fileId, uint32_t type, uint32_t colour = CpsTest::NO_DYE,
                         uint32_t dye = 0, uint32_t flags = 0) {
        ItemCliGeneral g = {itemId, fileId, type, dye, colour, 0, 0, flags, 0};
        bool existed;
        IItemCliSetGeneral(IItemCliGetContext(), g, &existed);
        return itemId;
    }
    // A character agent of the class.
    static void Agent(uint32_t agent, uint32_t classId) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = classId;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{100, 100}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 0.5f;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    // A monster class: its model and skin files, scale word and flags.
    static void MonsterClass(uint32_t number, uint32_t modelFile, uint32_t skinFile, uint32_t scaleWord,
                             uint32_t flags = 0) {
        CharCliDisplay display = {};
        display.words[0] = modelFile;
        display.words[1] = skinFile;
        display.words[2] = scaleWord;
        display.words[4] = flags;
        CharCliOnMonsterClass(number, display, u"monster");
    }
    static CompositeBase* Of(HandleRec* handle) { return ICompositeGet(handle); }

    TestLogLines m_log;
};
