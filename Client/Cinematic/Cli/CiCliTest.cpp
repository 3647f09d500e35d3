// The cinematic client against a scripted game server on loopback: the script arriving in
// pieces, the start, tracks, bindings and end, the stops that a new script or a reset make,
// and the messages it ignores or refuses (logged, the link kept).

#include "Client/Cinematic/Cli/CiCliApi.h"

#include "Base/Rtl/Prop.h"

#include "Client/AgentView/AvApi.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Download/DnApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestCineScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = (MissionCliRegisterSlot(), CinematicCliRegisterSlot(), CinematicCliRegisterMessages(), true);

std::vector<std::pair<uint32_t, uintptr_t>> s_events;

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    if (msgId == UI_MSG_CINEMATIC_CAMERA) {
        const CineUiCamera* camera = (const CineUiCamera*)param;
        const float position[3] = {0, -200, 100}, lookAt[3] = {0, 0, 0};
        memcpy(camera->position, position, sizeof(position));
        memcpy(camera->lookAt, lookAt, sizeof(lookAt));
        *camera->fov = 1;
        return;
    }
    s_events.push_back({msgId, param});
}

const uint32_t UI_IDS[] = {UI_MSG_CINEMATIC_CAMERA,  UI_MSG_CINEMATIC_RUNNING,     UI_MSG_CINEMATIC_STOPPED,
                           UI_MSG_CINEMATIC_SKIPPED, UI_MSG_CINEMATIC_SKIP_STATE,  UI_MSG_CINEMATIC_SCRIPT_TEXT};

MsgWord W(const void* pointer) {
    return (MsgWord)pointer;
}

class CinematicCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CinematicCliGetSendTable(&sendCount);
        const MsgRecvDef* recv = CinematicCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        s_events.clear();
        ASSERT_TRUE(m_script->Connect());
        m_log.Read();
    }
    void TearDown() override {
        Run([] { CinematicCliReset(); });
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    // Sends records, then waits until a round trip shows them handled.
    void Serve(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    // The script bytes in pieces of at most 1024, then the empty piece that ends them.
    void SendScript(const std::vector<uint8_t>& bytes, unsigned piece = CINEMATIC_DATA_PIECE) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const unsigned count = (unsigned)std::min<size_t>(piece, bytes.size() - at);
            m_script->Send({CINEMATIC_SC_DATA, count, W(bytes.data() + at)});
        }
        Serve({CINEMATIC_SC_DATA, 0, W(bytes.data())});
    }
    CinematicScript* Script() {
        CinematicScript* script = nullptr;
        Run([&] { script = ICinematicCliGetContext()->script; });
        return script;
    }
    // One frame of the game view: the out flags.
    uint32_t Frame(float seconds) {
        uint32_t flags = 0;
        Run([&] {
            float position[3], lookAt[3], fov;
            if (CinematicCliIsRunning())
                CinematicCliUpdate(seconds, position, lookAt, &fov, &flags);
        });
        return flags;
    }
    std::vector<uint32_t> Ui() {
        std::vector<uint32_t> ids;
        for (const auto& event : s_events)
            ids.push_back(event.first);
        s_events.clear();
        return ids;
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

TEST_F(CinematicCliTest, ScriptArrivesInPieces) {
    // 291 statements of 7 bytes and 2 of 10 after the header: 2058 bytes.
    TestCineScript bytes;
    for (unsigned i = 0; i < 291; ++i)
        bytes.Statement(83, 0, i).U8(i);
    bytes.Statement(1, 0, 400).U32(1).Statement(1, 0, 500).U32(2);
    ASSERT_EQ(bytes.Size(), 2058u);
    SendScript(bytes.Bytes());
    CinematicScript* script = Script();
    ASSERT_TRUE(script);
    Run([&] { EXPECT_EQ(script->Statements().Count(), 293u); });
    EXPECT_FALSE(Logged("Invalid cinematic script received"));
    // Built, not started: the windows heard nothing yet.
    EXPECT_TRUE(Ui().empty());
}

TEST_F(CinematicCliTest, StartTrackBindAndEnd) {
    TestCineScript bytes;
    bytes.Caption(1, 0, u"one", 1).Caption(1, 300, u"two", 1).Statement(50, 1, 0).U32(9).U32(4);
    SendScript(bytes.Bytes());
    const char16_t name[] = u"Rurik";
    Serve({CINEMATIC_SC_BIND, 9, 12, W(name)});
    Serve({CINEMATIC_SC_START});
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].second, 1u);  // running with its script
    EXPECT_EQ(Ui(), std::vector<uint32_t>{UI_MSG_CINEMATIC_RUNNING});
    Run([] { EXPECT_TRUE(AvIsCinematic()); });
    Run([&] {
        const CineBinding* binding = ICinematicCliGetContext()->script->FindBinding(9);
        ASSERT_TRUE(binding);
        EXPECT_EQ(binding->agent, 12u);
    });
    Serve({CINEMATIC_SC_SKIP_STATE, 1, 2});
    EXPECT_EQ(Ui(), std::vector<uint32_t>{UI_MSG_CINEMATIC_SKIP_STATE});
    Serve({CINEMATIC_SC_START_TRACK, 1});
    Serve({CINEMATIC_SC_END});
    // The end waits for the track's last event.
    EXPECT_EQ(Frame(0.1f), 0u);
    EXPECT_EQ(Ui(), std::vector<uint32_t>{UI_MSG_CINEMATIC_SCRIPT_TEXT});
    EXPECT_TRUE(Script());
    EXPECT_EQ(Frame(0.3f) & CINEMATIC_UPDATE_ENDED, (uint32_t)CINEMATIC_UPDATE_ENDED);
    EXPECT_EQ(Ui(), (std::vector<uint32_t>{UI_MSG_CINEMATIC_SCRIPT_TEXT, UI_MSG_CINEMATIC_STOPPED}));
    EXPECT_FALSE(Script());
    Run([] { EXPECT_FALSE(AvIsCinematic()); });
}

// The whole road while the game view's frames run: pieces, binding, start, a track, the end.
TEST_F(CinematicCliTest, EndToEndWhileFramesRun) {
    TestCineScript bytes;
    for (unsigned i = 0; i < 150; ++i)
        bytes.Caption(1, 100 + i, u"line", 1);
    bytes.Angle(1, 0, 300, 90, 30, 0).Angle(1, 400, 200, 0, 20, 1).LookAtCharacter(1, 0, 4, 0);
    ASSERT_GT(bytes.Size(), 2u * 1024);
    const std::vector<uint8_t>& data = bytes.Bytes();
    unsigned frames = 0;
    for (size_t at = 0; at < data.size(); at += 700) {
        const unsigned count = (unsigned)std::min<size_t>(700, data.size() - at);
        Serve({CINEMATIC_SC_DATA, count, W(data.data() + at)});
        frames += Frame(0.016f) == 0;  // nothing runs yet
    }
    Serve({CINEMATIC_SC_DATA, 0, W(data.data())});
    const char16_t name[] = u"Mhenlo";
    Serve({CINEMATIC_SC_BIND, 4, 17, W(name)});
    Run([] { EXPECT_FALSE(DownloadIsPaused()); });
    Serve({CINEMATIC_SC_START});
    Run([] { EXPECT_TRUE(DownloadIsPaused()); });
    Serve({CINEMATIC_SC_START_TRACK, 1});
    Frame(0.016f);
    Serve({CINEMATIC_SC_END});
    unsigned ended = 0, texts = 0;
    for (unsigned i = 0; i < 100 && Script(); ++i) {
        ended += (Frame(0.05f) & CINEMATIC_UPDATE_ENDED) != 0;
        for (uint32_t id : Ui())
            texts += id == UI_MSG_CINEMATIC_SCRIPT_TEXT;
    }
    EXPECT_EQ(ended, 1u);
    EXPECT_EQ(texts, 150u);
    EXPECT_FALSE(Script());
    Run([] { EXPECT_FALSE(DownloadIsPaused()); });
    // The look-at token is bound but has no view: its keyframe keeps the camera's point.
    EXPECT_FALSE(Logged("Character token 4 unavailable"));
}

TEST_F(CinematicCliTest, NewDataStopsARunningScript) {
    TestCineScript bytes;
    bytes.Wait(0, 0, 1);
    SendScript(bytes.Bytes());
    Serve({CINEMATIC_SC_START});
    Ui();
    m_log.Read();
    const uint8_t piece[] = {0};
    Serve({CINEMATIC_SC_DATA, 1, W(piece)});
    EXPECT_TRUE(Logged("Cinematic already running (map #"));
    EXPECT_EQ(Ui(), std::vector<uint32_t>{UI_MSG_CINEMATIC_STOPPED});
    EXPECT_FALSE(Script());
    Run([] { EXPECT_FALSE(AvIsCinematic()); });
}

TEST_F(CinematicCliTest, BeginWithoutData) {
    struct Case {
        uint32_t flag;
        std::vector<uint32_t> ui;
    };
    const Case cases[] = {
        {0, {UI_MSG_CINEMATIC_RUNNING}},
        {1, {UI_MSG_CINEMATIC_RUNNING, UI_MSG_CINEMATIC_SKIPPED}},
    };
    for (const Case& c : cases) {
        Run([] { CinematicCliReset(); });
        Ui();
        Serve({CINEMATIC_SC_BEGIN, c.flag});
        ASSERT_FALSE(s_events.empty());
        EXPECT_EQ(s_events[0].second, 0u);  // running without script data
        EXPECT_EQ(Ui(), c.ui) << c.flag;
        EXPECT_TRUE(Logged("Invalid cinematic script received"));
        Run([&] {
            ASSERT_TRUE(CinematicCliIsRunning());
            EXPECT_EQ(ICinematicCliGetContext()->script->Statements().Count(), 0u);
        });
        // The skip message, then an update, end it.
        Serve({CINEMATIC_SC_SKIP});
        EXPECT_EQ(Frame(0.01f) & CINEMATIC_UPDATE_ENDED, (uint32_t)CINEMATIC_UPDATE_ENDED);
        EXPECT_FALSE(Script());
    }
}

TEST_F(CinematicCliTest, MessagesWithoutAScript) {
    const char16_t name[] = u"x";
    Serve({CINEMATIC_SC_SKIP});
    Serve({CINEMATIC_SC_SKIP_STATE, 1, 1});
    EXPECT_FALSE(Logged("without a script"));
    struct Case {
        std::initializer_list<MsgWord> record;
        const char* log;
    };
    const Case cases[] = {
        {{CINEMATIC_SC_START_TRACK, 1}, "Cinematic message 256 without a script"},
        {{CINEMATIC_SC_BIND, 1, 2, W(name)}, "Cinematic message 258 without a script"},
        {{CINEMATIC_SC_START}, "Cinematic message 259 without a script"},
        {{CINEMATIC_SC_END}, "Cinematic message 261 without a script"},
    };
    for (const Case& c : cases) {
        Serve(c.record);
        EXPECT_TRUE(Logged(c.log)) << c.log;
    }
    EXPECT_TRUE(Ui().empty());
    EXPECT_FALSE(Script());
    // A skip request without a script sends nothing.
    Run([] { EXPECT_EQ(CinematicCliRequestSkip(), 0); });
    EXPECT_TRUE(m_script->NothingSent());
}

TEST_F(CinematicCliTest, SkipRequestWhileRunning) {
    Serve({CINEMATIC_SC_BEGIN, 0});
    Run([] { CinematicCliRequestSkip(); });
    MsgStandInRecord record;
    EXPECT_TRUE(m_script->Expect(CINEMATIC_CS_SKIP, &record));
}

TEST_F(CinematicCliTest, ScriptDataBeyondTheCapIsDiscarded) {
    std::vector<uint8_t> piece(CINEMATIC_DATA_PIECE, 0);
    for (unsigned i = 0; i < CINEMATIC_MAX_DATA / CINEMATIC_DATA_PIECE; ++i)
        m_script->Send({CINEMATIC_SC_DATA, CINEMATIC_DATA_PIECE, W(piece.data())});
    Serve({CINEMATIC_SC_DATA, 1, W(piece.data())});
    EXPECT_TRUE(Logged("Cinematic script data beyond"));
    Serve({CINEMATIC_SC_DATA, 0, W(piece.data())});
    EXPECT_FALSE(Script());
    // The next script arrives whole again.
    TestCineScript bytes;
    bytes.Wait(0, 0, 1);
    SendScript(bytes.Bytes());
    ASSERT_TRUE(Script());
}

TEST_F(CinematicCliTest, ResetStopsWithoutTellingTheWindows) {
    Serve({CINEMATIC_SC_BEGIN, 0});
    Ui();
    Run([] {
        ICinematicCliGetContext()->agent = 33;
        CinematicCliReset();
        EXPECT_FALSE(CinematicCliIsRunning());
        EXPECT_EQ(ICinematicCliGetContext()->agent, 0u);
        EXPECT_FALSE(AvIsCinematic());
    });
    EXPECT_TRUE(Ui().empty());
}

// The views and the download outlive the client's context: a context that goes with a
// cut-scene running hands them back.
TEST_F(CinematicCliTest, ContextGoingEndsTheCinematicState) {
    Run([] {
        PropContext* previous = PropContextGet();
        PropContext* context = PropContextCreate(0);
        PropContextSet(context);
        unsigned count;
        const MsgRecvDef* recv = CinematicCliGetRecvTable(&count);
        const uint32_t record[] = {CINEMATIC_SC_BEGIN, 0};
        recv[CINEMATIC_SC_BEGIN - CINEMATIC_SC_FIRST].dispatch(record, nullptr);
        EXPECT_TRUE(AvIsCinematic());
        EXPECT_TRUE(DownloadIsPaused());
        PropContextSet(previous);
        PropContextDestroy(context);
        EXPECT_FALSE(AvIsCinematic());
        EXPECT_FALSE(DownloadIsPaused());
    });
}

}  // namespace
