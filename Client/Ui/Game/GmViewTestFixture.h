#pragma once
// The game view under test: created in an interactive context, rebuilt for a map, with the
// chat lines it broadcasts collected and the errors it logs counted.

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Char/Cli/ChCliQuest.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Comm/CommCli.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/GmViewKeys.h"
#include "Client/Ui/Game/Hud/GmStartMenu.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"

#include <string>
#include <vector>

namespace gmviewtest {

// The state modules' context slots, registered before the first property context.
inline const bool s_registered =
    (MissionCliRegisterSlot(), CinematicCliRegisterSlot(), GuildCliRegisterSlot(), CharCliRegisterSlot(),
     CharCliRegisterMessages(), ItemCliRegisterSlot(), PartyCliRegisterSlot(), true);

inline GmViewMapInfo Outpost() { return GmViewMapInfo{GM_VIEW_MAP_OUTPOST, 100, 2, 1, 0, 0, 1, false, false}; }
inline GmViewMapInfo GameMap(uint32_t flags = 0) { return GmViewMapInfo{GM_VIEW_MAP_GAME, 101, 2, 3, flags, 0, 2, false, false}; }

struct ChannelLine {
    uint32_t channel;
    std::u16string text, tag;
    uint32_t value;
};
inline std::vector<ChannelLine> s_channelLines;
inline std::vector<uint32_t> s_chatChannels;
inline std::vector<std::u16string> s_chatTexts;
// UI_MSG_GAME_TARGET and UI_MSG_GAME_SELECT as broadcast: message, kind, id.
struct TargetLine {
    uint32_t msgId, kind, id;
};
inline std::vector<TargetLine> s_targets;

class GmViewFixture : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        UiDistrictCountsCreate();
        TimeSetRealTime(1, TimeGetSystemMs());
        GmStartMenuReset();
        IMissionCliConfigClear();
        m_view = FrameCreate(m_parent, GM_VIEW_STYLE, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
        FrameSetRect(m_view, Vec2{0, 0}, Vec2{1280, 720});
        s_channelLines.clear();
        s_chatChannels.clear();
        s_chatTexts.clear();
        // The parent hears what the view broadcasts.
        s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
            if (hdr.msgId == UI_MSG_CHAT_CHANNEL_MESSAGE) {
                const CharUiChannelMessage& line = *(const CharUiChannelMessage*)wparam;
                s_channelLines.push_back({line.channel, line.text ? line.text : u"", line.tag ? line.tag : u"",
                                          line.value});
            } else if (hdr.msgId == UI_MSG_GAME_TARGET || hdr.msgId == UI_MSG_GAME_SELECT) {
                const GmViewGameTarget& target = *(const GmViewGameTarget*)wparam;
                s_targets.push_back({hdr.msgId, target.kind, target.id});
            } else if (hdr.msgId == UI_MSG_CHAT_MESSAGE) {
                const CommCliUiChat& chat = *(const CommCliUiChat*)wparam;
                s_chatChannels.push_back(chat.channel);
                s_chatTexts.push_back(chat.text ? chat.text : u"");
            } else {
                return false;
            }
            *result = 0;
            return true;
        };
        FrameRegisterMessage(m_parent, UI_MSG_CHAT_CHANNEL_MESSAGE);
        FrameRegisterMessage(m_parent, UI_MSG_CHAT_MESSAGE);
        FrameRegisterMessage(m_parent, UI_MSG_GAME_TARGET);
        FrameRegisterMessage(m_parent, UI_MSG_GAME_SELECT);
        s_targets.clear();
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        LogQueueDestroy(m_log);
        s_testFrameClasses[0].handler = nullptr;
        IFrameDestroyRoot();
        IMissionCliConfigClear();
        GmViewHudReset();
        UiDialogFixture::TearDown();
        UiDistrictCountsDestroy();
    }
    void Rebuild(const GmViewMapInfo& map) {
        FrameDestroyChildren(m_view);
        GmViewBuildFor(m_view, 0, map);
    }
    uint32_t Send(uint32_t msgId, uintptr_t wparam, uintptr_t lparam = 0) {
        return IFrameSendMessage(IFrameGet(m_view), msgId, wparam, lparam);
    }
    // Children of the view at a code: several frames may share one.
    unsigned CountCode(uint32_t code) {
        unsigned count = 0;
        for (uint32_t child = FrameGetRelative(m_view, FRAME_RELATION_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_view, FRAME_RELATION_NEXT_SIBLING, child))
            count += FrameGetChildCode(child) == code;
        return count;
    }
    int32_t Layer(uint32_t frame) { return IFrameGet(frame)->relation.m_layer; }
    uint32_t DialogFrame(unsigned d) { return FrameGetChild(m_view, d + GM_VIEW_DIALOG_FIRST_CODE); }
    // Error lines logged since the last call.
    unsigned ErrorsLogged() {
        unsigned count = 0;
        int severity;
        while (LogQueueRead(m_log, &severity))
            ++count;
        return count;
    }

    void KeyDown(uint32_t action, uint32_t keyFlags = 0) {
        FrameKeyDownMsg key = {action, 0, keyFlags};
        Send(FRAME_MSG_KEY_DOWN, (uintptr_t)&key);
    }
    void KeyUp(uint32_t action) {
        FrameKeyUpMsg key = {action, 1, 0};
        Send(FRAME_MSG_KEY_UP, (uintptr_t)&key);
    }
    // Preferences change in their own context; the view's is the test's again after.
    template <typename F> void InPrefs(F f) {
        PropContext* view = PropContextGet();
        Run(f);
        PropContextSet(view);
    }

    uint32_t m_view = 0;
    LogQueue* m_log = nullptr;
};

}  // namespace gmviewtest
