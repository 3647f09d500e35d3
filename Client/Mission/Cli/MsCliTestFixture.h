#pragma once
// The mission client's tests against a scripted game server on loopback: the fixture that
// links the client, pumps it and records what the windows hear.

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Map/MapPathSync.h"
#include "Tests/Support/GameMsgScript.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>


// Registered once per test program, whichever test file runs first.
inline bool MissionTestRegister() {
    // The slots leaving the game server resets too.
    static const bool registered = (MissionCliRegisterSlot(), MissionCliRegisterMessages(), CinematicCliRegisterSlot(),
                                    CharCliRegisterSlot(), ItemCliRegisterSlot(), TradeCliRegisterSlot(),
                                    GuildCliRegisterSlot(), true);
    return registered;
}

struct UiEvent {
    uint32_t id;
    uintptr_t param = 0;
    std::u16string text{};
    uint32_t colour = 0;
    std::vector<uint32_t> words{};  // the payload's words the tests look at
    std::u16string second{};        // an agent label's second text
};

inline std::vector<UiEvent> s_events;
// Whether the windows take the map file they are told of.
inline bool s_takeMapFile = false;

inline void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
    UiEvent event = {msgId, param1, {}, 0, {}, {}};
    if (msgId == UI_MSG_AGENT_LABEL) {
        const MissionUiAgentLabel* label = (const MissionUiAgentLabel*)param1;
        event.text = label->text;
        event.second = label->secondText ? label->secondText : u"";
        event.colour = label->colour;
    } else if (msgId == UI_MSG_NOTIFY_TEXT) {
        event.text = *(const char16_t* const*)param1;
    } else if (msgId == UI_MSG_SCORE_UPDATE) {
        const MissionUiScoreLine* line = (const MissionUiScoreLine*)param1;
        event.param = line->index;
        event.text = line->text1 ? line->text1 : u"";
    } else if (msgId == UI_MSG_TOURNAMENT_PARTIES || msgId == UI_MSG_MISSION_FEAT_PROGRESS) {
        const uint32_t* words = (const uint32_t*)param1;
        event.words = {words[0], words[1]};
    } else if (msgId == UI_MSG_MISSION_PROGRESS_ADDED || msgId == UI_MSG_MISSION_PROGRESS_REMOVED ||
               msgId == UI_MSG_MISSION_PROGRESS_VALUE) {
        event.words = {*(const uint32_t*)param1};
    } else if (msgId == UI_MSG_MISSION_MAP_FILE) {
        const MissionUiMapFile* file = (const MissionUiMapFile*)param1;
        event.text = file->path;
        event.words = {file->mapId, file->map, file->spawnValue};
        event.colour = (uint32_t)(file->facing * 1000);
        *file->handled = s_takeMapFile;
    } else if (msgId == UI_MSG_TOURNAMENT_STATUS) {
        const MissionUiTournStatus* status = (const MissionUiTournStatus*)param1;
        event.text = status->text ? status->text : u"";
        event.words = {status->icon, status->id};
    } else if (msgId == UI_MSG_GAME_MAP_LIST) {
        const uintptr_t* list = (const uintptr_t*)param1;
        for (uintptr_t i = 0; i < list[0]; ++i)
            event.words.push_back(((const uint32_t*)list[1])[i]);
    } else if (msgId == UI_MSG_MISSION_CLOCK_SET) {
        const MissionUiClock* clock = (const MissionUiClock*)param1;
        event.words = {clock->flag0, clock->flag1};
        event.text = clock->text;
    }
    s_events.push_back(event);
}

inline const uint32_t UI_IDS[] = {
    UI_MSG_MISSION_MAP_READY,          UI_MSG_AGENT_LABEL,           UI_MSG_NOTIFY_TEXT,
    UI_MSG_DISTRICT_CHANGED,           UI_MSG_SCORE_UPDATE,          UI_MSG_SCORE_RESET,
    UI_MSG_TOURNAMENT_LIST_CHANGED,    UI_MSG_TOURNAMENT_CURRENT_CHANGED, UI_MSG_TOURNAMENT_PARTIES,
    UI_MSG_MISSION_FEAT_PROGRESS,      UI_MSG_MISSION_CLOCK_SET,     UI_MSG_MISSION_CLOCK_REMOVED,
    UI_MSG_MISSION_PROGRESS_ADDED,     UI_MSG_MISSION_PROGRESS_REMOVED, UI_MSG_MISSION_PROGRESS_VALUE,
    UI_MSG_MISSION_EVENT_10F,          UI_MSG_GAME_LOADING_INFO,     UI_MSG_GAME_JOIN_INFO,
    UI_MSG_GAME_DISCONNECTED,          UI_MSG_MISSION_MAP_FILE,      UI_MSG_TOURNAMENT_STATUS,
    UI_MSG_GAME_MAP_LIST,
};

inline const MsgSendDef* Send() {
    unsigned count;
    return MissionCliGetSendTable(&count);
}
inline const MsgRecvDef* Recv() {
    unsigned count;
    return MissionCliGetRecvTable(&count);
}

inline MsgWord W(const char16_t* text) {
    return (MsgWord)text;
}

inline const uint8_t NO_BYTES[8] = {};

class MissionCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MissionTestRegister());
        m_script = std::make_unique<GameMsgScript>(Send(), MISSION_CS_COUNT, Recv(), MISSION_SC_COUNT);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        s_events.clear();
        s_takeMapFile = false;
        ASSERT_TRUE(m_script->Connect());
        Run([] {
            IMissionCliReset();
            MapSetPathInSync(true);
        });
    }
    void TearDown() override {
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        m_script.reset();
        MapSetPathInSync(true);
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    template <class T>
    T Get(const std::function<T()>& fn) {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    // Sends a server record and pumps until the windows have seen count more UI messages.
    void Serve(std::initializer_list<MsgWord> words, size_t count = 1) {
        size_t want = s_events.size() + count;
        m_script->Send(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return s_events.size() >= want; }));
    }
    // Sends records no window hears of, then waits until a round trip shows them handled.
    void ServeQuietly(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    void Enter(uint32_t mapId, uint32_t kind, uint32_t observer = 0, uint32_t district = 3) {
        ServeQuietly({MISSION_SC_MAP_ENTRY, 77, mapId, kind, district, 2, observer});
    }
    uint32_t Map() { return Get<uint32_t>([] { return MissionCliGetMap(); }); }
    uint32_t MapId() { return Get<uint32_t>([] { return MissionCliGetMapId(); }); }
    uint32_t Flags() { return Get<uint32_t>([] { return IMissionCliGetContext()->playerFlags; }); }

    std::unique_ptr<GameMsgScript> m_script;
};
