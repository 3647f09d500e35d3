// The gadget client against a scripted game server on loopback: kinds, the gadgets' records
// and their view calls, dialog texts, the prop messages, and the input it refuses.

#include "Client/Gadget/Cli/GdCliApi.h"

#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = (MissionCliRegisterSlot(), GadgetCliRegisterSlot(), GadgetCliRegisterMessages(), true);

// The view and map calls as the client made them, one line each.
std::vector<std::string> s_calls;
void Call(const char* what, uint32_t a, uint32_t b = 0) {
    s_calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
}
const GadgetViewCalls s_recorder = {
    [](uint32_t agent, uint32_t kind) { Call("create", agent, kind); },
    [](uint32_t agent) { Call("destroy", agent); },
    [](uint32_t agent, uint32_t state) { Call("open", agent, state); },
    [](uint32_t agent, uint32_t state) { Call("close", agent, state); },
    [](uint32_t agent) { Call("launch", agent); },
    [](uint32_t agent, uint32_t colour) { Call("colour", agent, colour); },
    [](uint32_t agent, uint32_t team) { Call("team", agent, team); },
    [](uint32_t agent, bool marked) { Call("marked", agent, marked); },
    [](uint32_t prop, uint32_t layer, bool enable) { Call(enable ? "path-on" : "path-off", prop, layer); },
    [](uint32_t prop, uint32_t state) { Call("sight", prop, state); },
};

struct Told {
    uint32_t id;
    uint32_t agent;
    bool hasText;
    std::u16string text;
};
std::vector<Told> s_told;

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    const GadgetUiDialog* dialog = (const GadgetUiDialog*)param;
    Told told = {msgId, dialog->agent, dialog->text != nullptr, {}};
    if (dialog->text)
        told.text = dialog->text;
    s_told.push_back(told);
}

MsgWord W(const char16_t* text) {
    return (MsgWord)text;
}

class GadgetCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned count;
        const MsgRecvDef* recv = GadgetCliGetRecvTable(&count);
        m_script = std::make_unique<GameMsgScript>(nullptr, 0, recv, count);
        FrameRegisterMessage(UI_MSG_NPC_INTERACT_END, OnUi, nullptr);
        FrameRegisterMessage(UI_MSG_GADGET_DIALOG, OnUi, nullptr);
        GadgetCliSetViewCalls(&s_recorder);
        s_calls.clear();
        s_told.clear();
        ASSERT_TRUE(m_script->Connect());
        Run([] {
            const float rect[4] = {0, 0, 10000, 10000};
            AgentSetWorldDims(rect);
        });
        m_log.Read();
    }
    void TearDown() override {
        Run([] { AgentDestroyAll(true); });
        GadgetCliSetViewCalls(nullptr);
        FrameUnregisterMessage(UI_MSG_NPC_INTERACT_END, OnUi, nullptr);
        FrameUnregisterMessage(UI_MSG_GADGET_DIALOG, OnUi, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    void Serve(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    void Kind(uint32_t kind, const char16_t* name = u"", uint32_t flags = 0) {
        Serve({GADGET_SC_KIND, kind, 0x1000 + kind, flags, 7, W(name)});
    }
    void CreateAgent(uint32_t agent, uint32_t kind, uint32_t agentDef = GADGET_AGENT_DEF) {
        Run([=] {
            AgentCreateInfo info = {};
            info.agent = agent;
            info.classData = kind;
            info.agentDef = agentDef;
            info.position = {{500, 500}, 0, nullptr};
            info.direction = {1, 0};
            info.facing = 1;
            info.maxSpeed = 100;
            info.moveSpeed = 0.5f;
            info.boundingRadius = 10;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
        });
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        calls.swap(s_calls);
        return calls;
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.Read())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<GameMsgScript> m_script;
    TestLogLines m_log;
};

using Lines = std::vector<std::string>;

TEST_F(GadgetCliTest, DialogTextJoinsThenEmpties) {
    Serve({GADGET_SC_TEXT, W(u"Hel")});
    Serve({GADGET_SC_TEXT, W(u"lo")});
    Serve({GADGET_SC_INTERACT_END, 5});
    Serve({GADGET_SC_INTERACT_END, 6});
    ASSERT_EQ(s_told.size(), 2u);
    EXPECT_EQ(s_told[0].agent, 5u);
    EXPECT_TRUE(s_told[0].hasText);
    EXPECT_EQ(s_told[0].text, u"Hello");
    EXPECT_FALSE(s_told[1].hasText);

    Serve({GADGET_SC_DIALOG, 9, W(u"Open?")});
    ASSERT_EQ(s_told.size(), 3u);
    EXPECT_EQ(s_told[2].id, (uint32_t)UI_MSG_GADGET_DIALOG);
    EXPECT_EQ(s_told[2].text, u"Open?");
}

TEST_F(GadgetCliTest, DialogTextCapped) {
    const std::u16string piece(GADGET_TEXT_CHARS - 1, u'a');
    const unsigned fit = GADGET_MAX_DIALOG_TEXT / (GADGET_TEXT_CHARS - 1);
    for (unsigned i = 0; i < fit; ++i)
        m_script->Send({GADGET_SC_TEXT, W(piece.c_str())});
    Serve({GADGET_SC_TEXT, W(piece.c_str())});
    EXPECT_TRUE(Logged("Gadget dialog text beyond"));
    Serve({GADGET_SC_INTERACT_END, 1});
    ASSERT_EQ(s_told.size(), 1u);
    EXPECT_EQ(s_told[0].text.size(), fit * piece.size());
}

TEST_F(GadgetCliTest, KindsKeepTheirNameUntilANewOne) {
    Kind(3, u"Door");
    Kind(3);
    Run([] {
        const GadgetKindRec* kind = GadgetCliGetKind(3);
        ASSERT_TRUE(kind);
        EXPECT_EQ(std::u16string(kind->name), u"Door");
        EXPECT_EQ(kind->modelFileId, 0x1003u);
        EXPECT_EQ(kind->value, 7u);
        EXPECT_FALSE(GadgetCliGetKind(4));
    });
    // A kind beyond the cap is refused.
    Serve({GADGET_SC_KIND, GADGET_MAX_KINDS, 1, 0, 0, W(u"Far")});
    EXPECT_TRUE(Logged("GadgetCliKind: message 263, kind = 4096: dropped"));
    Serve({GADGET_SC_KIND_NO_VIEW, 1u << 30});
    EXPECT_TRUE(Logged("kind = 1073741824: dropped"));
    Run([] { EXPECT_LE(IGadgetCliGetContext()->kinds.Count(), GADGET_MAX_KINDS); });
}

TEST_F(GadgetCliTest, ViewedGadgetFollowsTheServer) {
    Kind(1, u"Gate");
    CreateAgent(20, 1);
    Serve({GADGET_SC_STATE, 20, 1});
    Serve({GADGET_SC_STATE, 20, 0x21});  // bit 5 only changes
    Serve({GADGET_SC_STATE, 20, 0x20});
    Serve({GADGET_SC_STATE, 20, 0});
    Serve({GADGET_SC_COLOR, 20, 4});
    Serve({GADGET_SC_STATE, 20, 1});
    Serve({GADGET_SC_LAUNCH, 20});
    EXPECT_EQ(Calls(), (Lines{"create 20 1", "open 20 1", "open 20 33", "marked 20 1", "close 20 32",
                              "close 20 0", "marked 20 0", "colour 20 4", "open 20 1", "launch 20 0"}));
    Run([] {
        uint32_t agentDef;
        void* user;
        ASSERT_TRUE(AgentGetInfo(20, &agentDef, &user));
        EXPECT_EQ(((GadgetRec*)user)->state, 0u);  // the launch closed it
        EXPECT_EQ(std::u16string(GadgetCliGetName(20)), u"Gate");
    });
    Serve({GADGET_SC_NAME, 20, W(u"Old gate")});
    Serve({GADGET_SC_NAME, 20, W(u"")});
    Run([] { EXPECT_EQ(std::u16string(GadgetCliGetName(20)), u"Old gate"); });
    Run([] { AgentDestroyAll(true); });
    EXPECT_EQ(Calls(), Lines{"destroy 20 0"});
}

TEST_F(GadgetCliTest, GadgetsWithoutAView) {
    struct Case {
        const char* what;
        uint32_t kind;
        bool defineNoView;
    };
    const Case cases[] = {{"kind flagged by 264", 2, true}, {"kind never defined", 50, false}};
    uint32_t agent = 30;
    for (const Case& c : cases) {
        if (c.defineNoView) {
            Kind(c.kind);
            Serve({GADGET_SC_KIND_NO_VIEW, c.kind});
        }
        CreateAgent(agent, c.kind);
        Serve({GADGET_SC_STATE, agent, 0x21});
        Serve({GADGET_SC_LAUNCH, agent});
        Serve({GADGET_SC_COLOR, agent, 2});
        Run([] { AgentDestroyAll(true); });
        EXPECT_TRUE(Calls().empty()) << c.what;
        ++agent;
    }
    EXPECT_TRUE(Logged("Gadget agent 31 of undefined kind 50"));
}

TEST_F(GadgetCliTest, StateStoredWithoutAView) {
    Kind(2);
    Serve({GADGET_SC_KIND_NO_VIEW, 2});
    CreateAgent(40, 2);
    Serve({GADGET_SC_STATE, 40, 0x25});
    Run([] {
        uint32_t agentDef;
        void* user;
        ASSERT_TRUE(AgentGetInfo(40, &agentDef, &user));
        EXPECT_EQ(((GadgetRec*)user)->state, 0x25u);
    });
}

TEST_F(GadgetCliTest, OtherAgentsAreIgnored) {
    Kind(1);
    CreateAgent(50, 0, GADGET_AGENT_DEF_EMPTY);
    for (uint32_t agent : {50u, 51u}) {
        Serve({GADGET_SC_STATE, agent, 1});
        Serve({GADGET_SC_LAUNCH, agent});
        Serve({GADGET_SC_NAME, agent, W(u"x")});
        Serve({GADGET_SC_TEAM, agent, 0x1234});
    }
    EXPECT_TRUE(Calls().empty());
    Run([] { EXPECT_EQ(GadgetCliGetName(50), nullptr); });
}

TEST_F(GadgetCliTest, TeamNotInTheGameIsDropped) {
    Kind(1);
    CreateAgent(60, 1);
    Calls();
    Serve({GADGET_SC_TEAM, 60, 0x74656d31});
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Logged("GadgetCliSetTeam: message 276"));
    // The colour callback does nothing for it either.
    Run([] { GadgetCliPropColor(nullptr, 0x74656d31, true); });
}

TEST_F(GadgetCliTest, PropPathAndSightInBitOrder) {
    Serve({GADGET_SC_PROP_PATH, 77, 1, 5});
    EXPECT_EQ(Calls(), (Lines{"path-off 77 0", "sight 77 2", "path-on 77 2", "sight 77 1"}));
    // The prop messages without a map change nothing and keep the link.
    Serve({GADGET_SC_PROP_ANIMATE, 77, 3, 3});
    Serve({GADGET_SC_PROP_COLOR, 77, 2});
    Serve({GADGET_SC_PROP_COLOR, 77, 0});
    Serve({GADGET_SC_PROP_TEAM, 77, 0x1234});
    Serve({GADGET_SC_PROP_COLOR, 77, 200});
    EXPECT_TRUE(Logged("GadgetCliPropColor: message 271, colour = 200: dropped"));
}

}  // namespace
