#pragma once
// The agent views over the real agent model, the default map and the model system: a fresh
// archive for the tests' model files, agents created through the model's creation step, the
// agent-view broadcasts recorded, and the views' modules started as a loaded map starts them.

#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharAction.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Ui/UiMsg.h"
#include "Base/Rtl/Time.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"

#include <string.h>
#include <vector>

// The character and mission clients' slots, there before the fixture's context is made.
inline const bool g_avCharSlots = CharTestRegisterModule();
// The item client's slot: equipping asks it for the items' kinds.
inline const bool g_avItemSlot = CharTestRegisterItemSlot();
// The gadget client's slot: gadget views read their kind's record.
inline const bool g_avGadgetSlot = (GadgetCliRegisterSlot(), true);

// 2025-01-01 as a file time.
constexpr uint64_t FILE_TIME_2025 = 133801632000000000ull;

class AvTestWorld : public ModelTestFixture {
protected:
    AvTestWorld() : ModelTestFixture("AgentViewTest", FILE_TIME_2025, 1) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));  // the default map
        m_log.Read();
        AgentRegisterDef(1, Factory);
        float rect[4];
        MapGetRect(rect);
        AgentSetWorldDims(rect);
        AvInit();
        DefineGadgetKind(1, 0, 0x2, 100);  // a selectable kind without a model
        for (uint32_t id : MESSAGES)
            FrameRegisterMessage(id, Record, this);
    }
    void TearDown() override {
        for (uint32_t id : MESSAGES)
            FrameUnregisterMessage(id, Record, this);
        AvShutdown();
        AgentDestroyAll(true);
        MapDestroy();
        ModelTestFixture::TearDown();
    }

    // A standing agent of the model at (x, y) on the plane, facing the direction.
    static void CreateAgent(uint32_t agent, float x, float y, Vec2 direction = {1, 0}, uint32_t plane = 0) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.agentDef = 1;
        info.position = {{x, y}, plane, nullptr};
        info.direction = direction;
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 0.5f;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    // What message 263 would define: the kind's model, flags and scale byte.
    static void DefineGadgetKind(uint32_t kind, uint32_t modelFile, uint32_t flags, uint32_t scale) {
        GadgetKindRec* record = IGadgetCliKindAt(kind, 263);
        record->modelFileId = modelFile;
        record->flags = flags;
        record->value = scale;
    }
    // The client world's clock forward by ms.
    static void Step(uint32_t ms) {
        AgentContext* context = IAgentGetContext();
        context->world[WORLD_CLIENT].timerQueue.Advance(ms, &context->notifyQueue);
    }
    // The item client learns of an item of the weapon kind.
    static void KnowItem(uint32_t item, uint32_t kind) {
        ItemCliGeneral general = {};
        general.itemId = item;
        general.type = kind;
        bool existed;
        IItemCliSetGeneral(IItemCliGetContext(), general, &existed);
    }
    static void Face(uint32_t agent, float angle) {
        const float v[2] = {cosf(angle), sinf(angle)};
        AgentSetFacing(agent, v, 1);
    }

    // One broadcast as it came: its id, its first parameter and the record it pointed at.
    struct Sent {
        uint32_t id;
        uintptr_t param;
        std::vector<uint8_t> record;
        uint32_t colour = 0;  // a floating text's colour, read while it was broadcast
    };
    std::vector<Sent> Take(uint32_t id) {
        std::vector<Sent> taken, kept;
        for (Sent& s : m_sent)
            (s.id == id ? taken : kept).push_back(s);
        m_sent = kept;
        return taken;
    }
    template <class T>
    static T As(const Sent& sent) {
        T record;
        EXPECT_EQ(sent.record.size(), sizeof(T));
        memcpy(&record, sent.record.data(), sizeof(T));
        return record;
    }

    std::vector<Sent> m_sent;
    TestLogLines m_log;

private:
    static constexpr uint32_t MESSAGES[] = {
        UI_MSG_AGENT_ADDED,           UI_MSG_AGENT_REMOVED,         UI_MSG_AGENT_CAMERA_TARGET,
        UI_MSG_AGENT_NAMEPLATE_SHOW,  UI_MSG_AGENT_NAMEPLATE_HIDE,  UI_MSG_AGENT_NAMEPLATE_UPDATE,
        UI_MSG_AGENT_FLOAT_TEXT,      UI_MSG_AGENT_FLOAT_NUMBER,    UI_MSG_AGENT_FLOAT_MODEL_TEXT,
        UI_MSG_AGENT_STATE_CHANGED,   UI_MSG_AGENT_LEVEL,           UI_MSG_AGENT_PROFESSION,
        UI_MSG_AGENT_INIT_REPORTING,  UI_MSG_AGENT_COMBO_STATE,     UI_MSG_AGENT_SELECTED,
        UI_MSG_SOUND_ZONE_CHANGED,    UI_MSG_SKILL_EXECUTED,        UI_MSG_SKILL_INTERRUPTED,
        UI_MSG_PLAYER_STATUS_CHANGED,
    };
    static size_t RecordSize(uint32_t id) {
        switch (id) {
        case UI_MSG_AGENT_NAMEPLATE_SHOW:
        case UI_MSG_AGENT_NAMEPLATE_UPDATE:
            return sizeof(AvNamePlateMsg);
        case UI_MSG_AGENT_FLOAT_TEXT:
            return sizeof(AvFloatTextMsg);
        case UI_MSG_AGENT_FLOAT_NUMBER:
            return sizeof(AvFloatNumberMsg);
        case UI_MSG_AGENT_FLOAT_MODEL_TEXT:
            return sizeof(AvFloatModelTextMsg);
        case UI_MSG_AGENT_STATE_CHANGED:
            return sizeof(AvCharStateMsg);
        case UI_MSG_AGENT_PROFESSION:
            return sizeof(AvCharProfessionMsg);
        case UI_MSG_AGENT_INIT_REPORTING:
            return sizeof(AvCameraMarkerMsg);
        case UI_MSG_AGENT_SELECTED:
            return sizeof(AvSelectedMsg);
        case UI_MSG_SKILL_EXECUTED:
        case UI_MSG_SKILL_INTERRUPTED:
            return sizeof(AvSkillEventMsg);
        }
        return 0;  // the agent id is the parameter itself
    }
    static void Record(void* user, uint32_t id, uintptr_t param, uintptr_t) {
        Sent sent = {id, param, {}};
        if (size_t size = RecordSize(id))
            sent.record.assign((const uint8_t*)param, (const uint8_t*)param + size);
        if (id == UI_MSG_AGENT_FLOAT_TEXT && ((const AvFloatTextMsg*)param)->colour)
            sent.colour = *(const uint32_t*)((const AvFloatTextMsg*)param)->colour;
        static_cast<AvTestWorld*>(user)->m_sent.push_back(sent);
    }
    static void Notify(const AgentNotice&) {}
    static void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
        *func = Notify;
        *userObject = nullptr;
    }
};
