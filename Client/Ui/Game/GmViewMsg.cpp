#include "Client/Ui/Game/GmViewMsg.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliBuff.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Char/Cli/ChCliQuest.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Comm/CommCli.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Guild/Cli/GuCliContext.h"
#include "Client/Party/Cli/PyCliContext.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Party/Cli/PyCliSearch.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliStat.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmLabel.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewAgentFrames.h"
#include "Client/Ui/Game/Credits/CreditsWindow.h"
#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/GmViewKeys.h"
#include "Client/Ui/Game/GmViewInput.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Ui/Game/Social/GmHeroCommander.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/UiFrameQueue.h"
#include "Client/Ui/UiIcon.h"
#include "Client/Ui/Game/Hud/HudWindows.h"
#include "Client/Ui/Game/Social/SocialWindows.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/TextCoded.h"

#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t FRAME_BROADCASTS[] = {FRAME_MSG_UPDATE,       FRAME_MSG_FRAME_TIME, FRAME_MSG_GAMEPAD_MODE,
                                         FRAME_MSG_GAMEPAD_POINTER, FRAME_MSG_KEY_REMAP,  FRAME_MSG_CURSOR_SHOW,
                                         FRAME_MSG_PREPARE};

// Every viewer's, in name order.
constexpr uint32_t UI_BROADCASTS[] = {
    UI_MSG_ACCOUNT_NOTICE, UI_MSG_ACCOUNT_NOTICE_PROGRESS, UI_MSG_ACCOUNT_NOTICE_REMOVED,
    UI_MSG_ACCOUNT_UNLOCK_ADDED, UI_MSG_AGENT_ADDED, UI_MSG_AGENT_CAMERA_TARGET, UI_MSG_AGENT_FLOAT_MODEL_TEXT,
    UI_MSG_AGENT_FLOAT_NUMBER, UI_MSG_AGENT_FLOAT_TEXT, UI_MSG_AGENT_INIT_REPORTING, UI_MSG_AGENT_LABEL,
    UI_MSG_AGENT_MESSAGE, UI_MSG_AGENT_NAMEPLATE_HIDE, UI_MSG_AGENT_NAMEPLATE_SHOW, UI_MSG_AGENT_NAMEPLATE_UPDATE,
    UI_MSG_AGENT_REMOVED, UI_MSG_AGENT_STATE_CHANGED, UI_MSG_AGENT_VIEW_EFFECT, UI_MSG_AGENT_VIEW_EFFECT_RECT,
    UI_MSG_ANNOUNCEMENT_OPEN, UI_MSG_ATTRIBUTES_CHANGED, UI_MSG_ATTRIBUTE_REMOVED, UI_MSG_AUTO_TOURN_OPEN,
    UI_MSG_BOOK_OPEN, UI_MSG_BUFF_ADDED, UI_MSG_BUFF_REMOVED, UI_MSG_CAMERA_SCRIPT_1, UI_MSG_CAMERA_SCRIPT_2,
    UI_MSG_CHAR_ACCUM_VALUES, UI_MSG_CHAT_CHANNEL_MESSAGE, UI_MSG_CHAT_MESSAGE, UI_MSG_CHAT_PLAYER_MESSAGE,
    UI_MSG_CINEMATIC_CAMERA, UI_MSG_CINEMATIC_RUNNING, UI_MSG_CINEMATIC_STOPPED, UI_MSG_CREDITS_SHOW,
    UI_MSG_DIALOG_CHROME_EVENT, UI_MSG_DISTRICT_CHANGED, UI_MSG_FACTION_CHANGED, UI_MSG_FEAT_BOARD_OPEN,
    UI_MSG_FRIEND_CATEGORY_CHANGED, UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_INFO, UI_MSG_GUILD_INVITE_ADDED,
    UI_MSG_GUILD_MEMBER_UPDATE, UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_AI_MODE, UI_MSG_HINT, UI_MSG_HINT_CLOSE,
    UI_MSG_INVENTORY_BAG_ADDED, UI_MSG_ITEM_CHANGED, UI_MSG_ITEM_EVENT_10C, UI_MSG_ITEM_EVENT_FF,
    UI_MSG_ITEM_IMAGE_ADDED, UI_MSG_ITEM_REMOVED, UI_MSG_ITEM_SERVER_PROMPT_1, UI_MSG_ITEM_SERVER_PROMPT_2,
    UI_MSG_ITEM_UPGRADE_CLOSE, UI_MSG_ITEM_UPGRADE_OPEN, UI_MSG_ITEM_UPGRADE_SELECT, UI_MSG_MERCENARY_ROSTER_OPEN,
    UI_MSG_MISSION_CLOCK_REMOVED, UI_MSG_MISSION_CLOCK_SET, UI_MSG_MISSION_MAP_READY, UI_MSG_NOTIFY_TEXT,
    UI_MSG_NPC_INTERACT_END, UI_MSG_PARTY_BATTLE_START, UI_MSG_PARTY_ERROR, UI_MSG_PARTY_HERO_ADDED,
    UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_LOCKED, UI_MSG_PARTY_MEMBERSHIP_CHANGED, UI_MSG_PARTY_PLAYER_ADDED,
    UI_MSG_PARTY_REDIRECT, UI_MSG_PARTY_SEARCH_FLAG_SET, UI_MSG_PARTY_STATE, UI_MSG_PARTY_WAIT,
    UI_MSG_PLAYER_AGENT_UPDATE, UI_MSG_PLAYER_INFO_CHANGED, UI_MSG_PLAYER_MORALE, UI_MSG_PLAYER_TEAM, UI_MSG_PREF_FLAG_CHANGED,
    UI_MSG_PROMOTION_OPEN,
    UI_MSG_PVP_UNLOCK_ADDED, UI_MSG_QUEST_ADDED, UI_MSG_QUEST_COMPLETE, UI_MSG_QUEST_COMPLETE_BONUS,
    UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, UI_MSG_QUEST_COMPLETE_OTHER,
    UI_MSG_REPORT_PLAYER, UI_MSG_SALVAGE_CLOSE, UI_MSG_SALVAGE_OPEN, UI_MSG_SCORE_SUMMARY_SHOW,
    UI_MSG_SKILL_CAPTURE_OPEN, UI_MSG_SKILL_PLACE_OPEN, UI_MSG_SKILL_TOME_OPEN, UI_MSG_SKILL_UNLOCK_ADDED,
    UI_MSG_STORAGE_OPEN, UI_MSG_STYLIST_OPEN, UI_MSG_TRADE_START, UI_MSG_UNLOCK_BLURB,
    // The per-agent frames' ends, revival, examine, and the templates' dialogs.
    UI_MSG_AGENT_FLOATER_A, UI_MSG_AGENT_FLOATER_B, UI_MSG_AGENT_FLOATER_C, UI_MSG_AGENT_TEXT_FRAME,
    UI_MSG_PLAYER_STATUS_CHANGED, UI_MSG_CHAT_TOGGLE_EXAMINE, UI_MSG_CHAT_EXAMINE, UI_MSG_TEMPLATES_DIALOG_CLOSE,
    UI_MSG_TEMPLATES_MENU_QUERY, UI_MSG_TEMPLATES_LOAD, UI_MSG_TEMPLATES_SAVE_OPEN, UI_MSG_TEMPLATES_CODE_OPEN,
    UI_MSG_GAME_TARGET, UI_MSG_GAME_SELECT, UI_MSG_HERO_COMMANDER_OPEN, UI_MSG_HERO_COMMANDER_CLOSE,
    UI_MSG_HERO_COMMANDER_TOGGLE, UI_MSG_SOUND_ZONE_CHANGED, UI_MSG_AGENT_SELECTED,
};

// Per-agent frames and their layers.
constexpr int32_t AGENT_FRAME_LAYER = -8;
constexpr uint32_t NAME_PLATE_STYLE = 256;
constexpr uint32_t SPEECH_MS = 3000;
constexpr uint32_t MAP_FLAG_NO_SPEECH = 0x40000;
// The red error line: the one line of chat channel 7 over the view.
constexpr uint32_t ERROR_TEXT_STYLE = 0x24020;
constexpr uint32_t ERROR_TEXT_FONT_STYLE = 8;
constexpr uint32_t ERROR_TEXT_EFFECTS = 8;
constexpr int32_t ERROR_TEXT_LAYER = 1;
constexpr uint32_t ERROR_TIMER = 0;
constexpr float ERROR_SECONDS = 1.5f;
constexpr uint32_t ERROR_SOUND_FILE = 230194;
constexpr uint32_t UI_SOUND_FLAGS = SND_FLAG_NO_HANDLE | 1;
// Chat channels of the view's own lines.
constexpr uint32_t CHANNEL_SKILL = 5;
constexpr uint32_t CHANNEL_NOTICE = 10;
constexpr uint32_t CHANNEL_NPC = 11;
// The hero's AI modes and their texts.
constexpr uint32_t HERO_AI_MODES = 3;
constexpr uint32_t HERO_AI_MODE_TEXT = 56359;
constexpr uint32_t HERO_AI_LINE_TEXT = 1643;
constexpr uint32_t PARTY_SEARCH_REQUEST_TEXT = 57793;
constexpr uint32_t QUEST_ADDED_TEXT = 1735;
// Bags of kinds 0..4 mark the window preference that their inventory exists.
constexpr unsigned BAG_PREFS[] = {61, 62, 63, 64, 79};
// The camera's fall-off of a shake per unit of distance.
constexpr float SHAKE_FALLOFF = 0.0032f;
// The player lives again: the world's darkening ends, with a sound.
constexpr float REVIVAL_SECONDS = 1.0f;
constexpr uint32_t REVIVAL_SOUND_FILE = 265626;
constexpr float SCREEN_EFFECT_SECONDS = 1.0f;

// A party's players become friend entries of this category; a guild's invitations are told.
constexpr uint32_t FRIEND_CATEGORY_PARTY = 3;
constexpr uint32_t GUILD_INVITE_ALLIANCE_TEXT = 32919;
constexpr uint32_t GUILD_INVITE_MEMBER_TEXT = 1844;
constexpr uint32_t GUILD_INVITE_GUEST_TEXT = 32920;
// The name of an agent nobody knows.
constexpr uint32_t UNKNOWN_AGENT_TEXT = 3;
// The text that is its one literal argument.
constexpr uint32_t LITERAL_TEXT = 8;
// The district control's message and the credits roll (child 2).
constexpr uint32_t DISTRICT_SET = 85;
constexpr uint32_t GM_VIEW_CHILD_CREDITS_ROLL = 2;
constexpr uint32_t CREDITS_STYLE = 128;
constexpr int32_t CREDITS_LAYER = -5;
constexpr uint32_t CREDITS_START = 85;
// The commander dialog's control message: the hero agent it commands.
constexpr uint32_t COMMANDER_AGENT = 85;
// The account notice popup.
constexpr uint32_t NOTICE_STYLE_CENTRED = 816;
constexpr uint32_t NOTICE_STYLE = 800;
constexpr uint32_t NOTICE_CHROME_CENTRED = 4;
constexpr uint32_t NOTICE_CHROME = 5;
constexpr float NOTICE_LEFT = 25;
constexpr float NOTICE_LIFT = 70;
constexpr float NOTICE_FADE_SECONDS = 0.5f;

struct ScreenEffectRow {
    float a, b, c, d, e, f;
    uint32_t colour;
};
constexpr ScreenEffectRow SCREEN_EFFECTS[GM_VIEW_SCREEN_EFFECTS] = {
    {0.6f, 1.01f, 0.015f, 3.4f, 2.0f, 0.75f, 0x005CFF},  {0.8f, 1.02f, 0.04f, 0.75757f, 1.0f, 0.0f, 0xFFFFFF},
    {0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1.0f, 0x439500}, {0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1.0f, 0x7878FC},
    {0.8f, 1.02f, 0.04f, 1.2f, 2.0f, 1.0f, 0x1CF0F8},    {0.9f, 1.04f, 0.04f, 0.75757f, 1.0f, 0.0f, 0xFFFFFF},
    {0.7f, 1.04f, 0.02f, 1.6f, 1.0f, 0.75f, 0x125FED},   {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, 0x439500},
    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, 0x7878FC},
};

void PlayUiSound(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    SndPlay(path, UI_SOUND_FLAGS);
}

bool ShowTypeHidden(uint32_t code, unsigned type) { return (GmViewGetState()->visibility[code] >> type) & 1; }

bool IsGameMap() { return GmViewGetState()->map.kind == GM_VIEW_MAP_GAME; }

void DestroyCode(uint32_t view, uint32_t code) {
    while (uint32_t frame = FrameGetChild(view, code))
        FrameDestroy(frame);
}

void DestroyAgentFrames(uint32_t view, uint32_t range, uint32_t agent) {
    uint32_t code;
    if (GmViewAgentChildCode(range, agent, &code))
        DestroyCode(view, code);
}

uint32_t CreateAgentFrame(uint32_t view, uint32_t range, uint32_t agent, uint32_t style, FrameProc proc,
                          uintptr_t param, int32_t layer) {
    uint32_t code;
    if (!GmViewAgentChildCode(range, agent, &code))
        return 0;
    uint32_t frame = FrameCreate(view, style, code, proc, param, nullptr);
    if (frame)
        FrameSetLayer(frame, layer);
    return frame;
}

int32_t NamePlateLayer(uintptr_t style) { return AGENT_FRAME_LAYER + (int32_t)(style < 3 ? style : 0); }

void CreateSpeech(uint32_t view, const GmViewSpeech& speech) {
    DestroyAgentFrames(view, GM_VIEW_RANGE_SPEECH, speech.agent);
    CreateAgentFrame(view, GM_VIEW_RANGE_SPEECH, speech.agent, 0, AtMonologProc, (uintptr_t)&speech,
                     AGENT_FRAME_LAYER);
}

// Players' and NPCs' words show as bubbles, except on a game map that keeps them to the chat.
bool SpeechChannel(uint32_t channel, bool playerLine) {
    const GmViewState& state = *GmViewGetState();
    if (IsGameMap() && (state.map.flags & MAP_FLAG_NO_SPEECH))
        return false;
    return channel == 1 || channel == CHANNEL_NPC || (playerLine && channel == 3);
}

void ShowErrorText(uint32_t view, const char16_t* text) {
    DestroyCode(view, GM_VIEW_CHILD_ERROR_TEXT);
    FrameStopTimer(view, ERROR_TIMER);
    uint32_t error = FrameCreate(view, ERROR_TEXT_STYLE, GM_VIEW_CHILD_ERROR_TEXT, CtlTextProc, (uintptr_t)text,
                                 u"TxtError");
    if (!error)
        return;
    FrameSetLayer(error, ERROR_TEXT_LAYER);
    FrameSetTextStyle(error, ERROR_TEXT_FONT_STYLE);
    const uint32_t colour = GM_VIEW_ERROR_COLOUR;
    FrameSendMessage(error, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&colour, 0);
    FrameSendMessage(error, CTL_TEXT_MSG_SET_EFFECTS, ERROR_TEXT_EFFECTS, 0);
    FrameSetTimer(view, ERROR_TIMER, ERROR_SECONDS);
    PlayUiSound(ERROR_SOUND_FILE);
    FrameSetForm(error, u"GmView-Popup");
}

void AgentMessage(uint32_t view, const CharUiAgentMessage& message) {
    const uint32_t queue = message.value ? GM_VIEW_CHILD_NPC_DIALOGUE1 : GM_VIEW_CHILD_NPC_DIALOGUE2;
    if (ShowTypeHidden(queue, GM_VIEW_SHOW_CUSTOMIZE)) {
        // The player hid NPC dialogue: the words go to the chat instead.
        CharUiChannelMessage line = {CHANNEL_NPC, message.text, message.name, message.agent, 0};
        FrameBroadcastMessage(UI_MSG_CHAT_CHANNEL_MESSAGE, (uintptr_t)&line, 0);
        return;
    }
    uint32_t frame = FrameGetChild(view, queue);
    if (!frame)
        return;
    UiFrameQueueItem item = {AtMonologProc, (uintptr_t)&message, message.value ? 0u : 0x1000u, message.agent};
    FrameSendMessage(frame, UI_FRAME_QUEUE_MSG_ENQUEUE, (uintptr_t)&item, 0);
}

void ShowChatText(uint32_t channel, uint32_t textId, TextArgs args) {
    TArray<char16_t> text;
    TextEncodeString(&text, textId, args);
    CommCliShowText(channel, text.Ptr());
}

void HeroAiMode(const CharHeroEntry& hero) {
    if (hero.aiMode >= HERO_AI_MODES) {
        LogWrite(LOG_TYPE_ERROR, "Game view: hero agent %u has AI mode %u, no such mode", hero.agent, hero.aiMode);
        return;
    }
    const char16_t* name = ICharCliHeroGetName(hero.agent);
    if (!name) {
        LogWrite(LOG_TYPE_ERROR, "Game view: AI mode of agent %u, which has no hero record", hero.agent);
        return;
    }
    TArray<char16_t> mode;
    TextEncodeString(&mode, HERO_AI_MODE_TEXT + hero.aiMode);
    ShowChatText(CHANNEL_NPC, HERO_AI_LINE_TEXT, {{TEXT_PARAM_CODED1, name}, {TEXT_PARAM_CODED2, mode.Ptr()}});
}

void PartySearchRequest(uint32_t entryId) {
    const PartySearchEntry* entry = PartyCliSearchGetEntry(entryId);
    if (!entry) {
        LogWrite(LOG_TYPE_ERROR, "Game view: party search request of entry %u, which does not exist", entryId);
        return;
    }
    char16_t name[21];
    memcpy(name, entry->leaderName, sizeof(entry->leaderName));
    name[20] = 0;  // the server's name may fill its field
    ShowChatText(CHANNEL_NOTICE, PARTY_SEARCH_REQUEST_TEXT, {{TEXT_PARAM_STR1, name}});
}

void ViewEffect(float strength, float seconds, const float at[3], bool planar) {
    uint32_t cameraAgent = GmCamGetAgent();
    if (!cameraAgent)
        return;
    float from[3];
    AvGetPosition(from, cameraAgent);
    float dx = at[0] - from[0], dy = at[1] - from[1], dz = planar ? 0 : at[2] - from[2];
    float shake = GmViewShakeStrength(strength, sqrtf(dx * dx + dy * dy + dz * dz));
    if (shake > 0)
        GmCamShake(shake, seconds);
}

void PlayerRevived() {
    GmCamSetModeRequest(CAM_REQUEST_ORBIT, false);
    GmWalkAutorunOff();
    if (GmViewGetState()->map.observer)
        return;
    if (PostProcIsInitialized())
        PostProcEndTransition(REVIVAL_SECONDS);
    PlayUiSound(REVIVAL_SOUND_FILE);
}

// The template dialog of a kind: opened, closed or asked.
uint32_t TemplateFrame(uint32_t view, unsigned kind) {
    return FrameGetChild(view, GM_VIEW_DIALOG_FIRST_CODE + GmViewTemplateDialog(kind));
}

void TemplatesMessage(uint32_t view, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    switch (msgId) {
    case UI_MSG_TEMPLATES_DIALOG_CLOSE:
        if (wparam > 6 || !TemplateFrame(view, (unsigned)wparam)) {
            LogWrite(LOG_TYPE_ERROR, "Game view: template dialog %u to close is not open", (unsigned)wparam);
            return;
        }
        GmViewOpenDialog(view, GmViewTemplateDialog((unsigned)wparam), false, 0);
        return;
    case UI_MSG_TEMPLATES_MENU_QUERY:
        if (lparam)
            *(bool*)lparam = wparam <= 6 && TemplateFrame(view, (unsigned)wparam);
        return;
    case UI_MSG_TEMPLATES_LOAD:
    case UI_MSG_TEMPLATES_SAVE_OPEN: {
        if (msgId == UI_MSG_TEMPLATES_LOAD && IsGameMap())
            return;
        if (wparam > 1) {
            LogWrite(LOG_TYPE_ERROR, "Game view: template payload %u is neither skills nor equipment", (unsigned)wparam);
            return;
        }
        unsigned kind = msgId == UI_MSG_TEMPLATES_LOAD ? (wparam ? 2 : 3) : (wparam ? 5 : 6);
        if (!TemplateFrame(view, kind))
            GmViewOpenDialog(view, GmViewTemplateDialog(kind), true, wparam);
        return;
    }
    case UI_MSG_TEMPLATES_CODE_OPEN: {
        const GmViewTemplateCode* code = (const GmViewTemplateCode*)wparam;
        if (!code || code->skills > 1)
            return;
        unsigned kind = code->skills ? 0 : 1;
        // A new template replaces the one the dialog shows.
        if (TemplateFrame(view, kind))
            GmViewOpenDialog(view, GmViewTemplateDialog(kind), false, 0);
        GmViewOpenDialog(view, GmViewTemplateDialog(kind), true, wparam);
        return;
    }
    default:
        return;
    }
}

// The hero's commander dialog: its slot must exist and lie among the seven.
bool CommanderSlot(uint32_t agent, unsigned* slot) {
    int32_t found = GmHeroCommanderFind(agent);
    if (found < 0 || found > (int32_t)DLG_AGENT_COMMANDER6) {
        LogWrite(LOG_TYPE_ERROR, "Game view: hero agent %u has no commander slot", agent);
        return false;
    }
    *slot = (unsigned)found;
    return true;
}

void OpenCommander(uint32_t view, uint32_t agent) {
    unsigned slot;
    if (!CommanderSlot(agent, &slot))
        return;
    if (uint32_t dialog = GmViewOpenDialog(view, DLG_AGENT_COMMANDER0 + slot, true, 0))
        FrameSendMessage(dialog, COMMANDER_AGENT, agent, 0);
}

uint32_t CommanderFrame(uint32_t view, uint32_t agent) {
    int32_t slot = GmHeroCommanderFind(agent);
    return slot < 0 ? 0 : FrameGetChild(view, GM_VIEW_DIALOG_FIRST_CODE + DLG_AGENT_COMMANDER0 + (unsigned)slot);
}

// A hero of the local player joins or leaves the party.
void HeroJoined(const PartyCliUiEntry& entry) {
    const PartyCliHero* hero = (const PartyCliHero*)entry.entry;
    if (hero && hero->ownerPlayerId && hero->ownerPlayerId == MissionCliGetPlayerId())
        GmHeroCommanderAssign(hero->agentId);
}

void HeroLeft(const PartyCliUiHeroRemoved& hero) {
    if (!hero.ownerPlayerId || hero.ownerPlayerId != MissionCliGetPlayerId())
        return;
    FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_CLOSE, hero.agentId, 0);
    GmHeroCommanderFree(hero.agentId);
}

// A guild's invitation told in the chat by its kind; other kinds say nothing.
void GuildInviteLine(const GuildInvite& invite) {
    char16_t guild[GUILD_NAME_CHARS + 1], inviter[GUILD_NAME_CHARS + 1];
    // The server's names may fill their fields.
    memcpy(guild, invite.guildName, sizeof(invite.guildName));
    memcpy(inviter, invite.inviter, sizeof(invite.inviter));
    guild[GUILD_NAME_CHARS] = inviter[GUILD_NAME_CHARS] = 0;
    switch (invite.kind) {
    case 0: ShowChatText(CHANNEL_NOTICE, GUILD_INVITE_ALLIANCE_TEXT, {{TEXT_PARAM_STR1, guild}}); break;
    case 1:
    case 2:
        ShowChatText(CHANNEL_NOTICE, invite.kind == 1 ? GUILD_INVITE_MEMBER_TEXT : GUILD_INVITE_GUEST_TEXT,
                     {{TEXT_PARAM_STR1, inviter}, {TEXT_PARAM_STR2, guild}});
        break;
    default: break;
    }
}

void SendExamine(uint32_t agent) {
    char16_t command[32];
    StrPrintf(command, 32, u"/.examine %u", agent);
    CommCliSendCommand(command, 0);
}

void SendTo(uint32_t view, uint32_t code, uint32_t msg, uintptr_t wparam) {
    if (uint32_t frame = FrameGetChild(view, code))
        FrameSendMessage(frame, msg, wparam, 0);
}

// A hint goes to the hint queue once, unless the player hid it.
void QueueHint(uint32_t view, const UiMsgHint& hint) {
    if (ShowTypeHidden(GM_VIEW_CHILD_HINT, GM_VIEW_SHOW_CUSTOMIZE))
        return;
    uint32_t queue = FrameGetChild(view, GM_VIEW_CHILD_HINT);
    if (!queue)
        return;
    uint32_t queued = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_GET, hint.hintId, (uintptr_t)&queued);
    if (queued)
        return;
    UiFrameQueueItem item = {AtMonologProc, (uintptr_t)&hint, 0, hint.hintId};
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ENQUEUE, (uintptr_t)&item, 0);
}

}  // namespace

constexpr uint32_t SKILL_EVENTS[] = {UI_MSG_SKILL_CANCELED, UI_MSG_SKILL_EXECUTED, UI_MSG_SKILL_USED,
                                     UI_MSG_SKILL_INTERRUPTED, UI_MSG_SKILL_WARMUP};

void GmViewRegisterSkillChat(uint32_t view, bool on) {
    for (uint32_t id : SKILL_EVENTS)
        on ? FrameRegisterMessage(view, id) : FrameUnregisterMessage(view, id);
}

bool GmViewSkillChatText(uint32_t msgId, uint32_t agent, uint32_t skill) {
    const char16_t* verb;
    switch (msgId) {
    case UI_MSG_SKILL_CANCELED: verb = u" canceled "; break;
    case UI_MSG_SKILL_EXECUTED: verb = u" executed "; break;
    case UI_MSG_SKILL_USED: verb = u" used "; break;
    case UI_MSG_SKILL_INTERRUPTED: verb = u" was interrupted while using "; break;
    case UI_MSG_SKILL_WARMUP: verb = u" is warming up "; break;
    default: LogWrite(LOG_TYPE_ERROR, "Game view: No valid case for switch variable (0x%x)", msgId); return false;
    }
    TArray<char16_t> line;
    const char16_t* name = CharCliAgentGetName(agent);
    if (name && *name)
        TextEncodeFromCoded(&line, name);
    else
        TextEncodeString(&line, UNKNOWN_AGENT_TEXT);
    TextEncodeString(&line, LITERAL_TEXT, {{TEXT_PARAM_STR1, verb}});
    if (const ConstSkillData* data = ConstSkillFindData(skill))
        TextEncodeString(&line, data->name);
    CommCliUiChat chat = {CHANNEL_SKILL, line.Ptr()};
    FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE, (uintptr_t)&chat, 0);
    return true;
}

void GmViewShowNotice(uint32_t view, unsigned kind, uintptr_t payload) {
    bool present = false;
    while (uint32_t old = FrameGetChild(view, GM_VIEW_CHILD_POPUP_HINT)) {
        FrameDestroy(old);
        present = true;
    }
    uint32_t popup = FrameCreate(view, kind ? NOTICE_STYLE : NOTICE_STYLE_CENTRED, GM_VIEW_CHILD_POPUP_HINT,
                                 GmViewNoticeProc, payload, nullptr);
    if (!popup)
        return;
    FrameSubclass(popup, UiCtlHintProc, kind ? NOTICE_CHROME : NOTICE_CHROME_CENTRED);
    Vec2 size = FrameGetRootSize();
    FrameSetSize(popup, Vec2{GM_VIEW_NOTICE_WIDTH, GM_VIEW_NOTICE_HEIGHT});
    if (kind == 0)
        FrameSetOriginTopLeft(popup, Vec2{(size.x - GM_VIEW_NOTICE_WIDTH) / 2, (size.y - GM_VIEW_NOTICE_HEIGHT) / 2});
    else
        FrameSetOriginTopLeft(popup, Vec2{NOTICE_LEFT, size.y - GM_VIEW_NOTICE_HEIGHT - NOTICE_LIFT});
    // A popup that replaces another shows at once; a new one fades in.
    if (!present)
        FrameFade(popup, NOTICE_FADE_SECONDS, 0, 1, FRAME_FADE_FROM_SOURCE);
}

bool GmViewScreenEffectFor(uint32_t row, float strength, GmViewScreenEffect* out) {
    if (row >= GM_VIEW_SCREEN_EFFECTS)
        return false;
    const ScreenEffectRow& r = SCREEN_EFFECTS[row];
    float s = row ? strength * strength : strength;
    *out = GmViewScreenEffect{{r.a * s, (r.b - 1) * s + 1}, r.f * s, r.colour, {r.c * s, r.d, r.e}};
    return true;
}

bool GmViewApplyScreenEffect(uint32_t row, float strength) {
    GmViewScreenEffect effect;
    if (!GmViewScreenEffectFor(row, strength, &effect)) {
        LogWrite(LOG_TYPE_ERROR, "Game view: screen effect %u, no such row", row);
        return false;
    }
    if (!PostProcIsInitialized())
        return true;
    if (strength == 0) {
        PostProcEndTransition(SCREEN_EFFECT_SECONDS);
        return true;
    }
    PostProcSetTargetParams(effect.params[0], effect.params[1]);
    PostProcSetTargetTint(effect.tint, effect.colour, 1.0f);
    PostProcSetDistortion(effect.level[0], effect.level[1], effect.level[2]);
    PostProcBeginTransition(SCREEN_EFFECT_SECONDS);
    return true;
}

float GmViewShakeStrength(float strength, float distance) {
    float s = strength - SHAKE_FALLOFF * distance;
    return s > 0 ? s : 0;
}

namespace {

// The selection's record: the agent shown selected, whether it changed, the automatic target,
// whether that changed, the manual target, whether that changed.
enum : unsigned {
    SELECTED_AGENT = 0,
    SELECTED_AUTO_CHANGED = 3,
    SELECTED_MANUAL_CHANGED = 5,
};
constexpr uint32_t ALLEGIANCE_FOE = 3;
constexpr uint32_t TRADE_IS_RUNNING = 86;
constexpr uint32_t KEY_SELECT_TARGET = 128;

// The trade button offers a trade with another player's character that is no foe, while no
// trade runs.
bool TradeOffered(uint32_t view, uint32_t agent) {
    if (!agent || !AvValidate(agent) || !AvIsPlayer(agent) || AvCharGetAllegiance(agent) == ALLEGIANCE_FOE)
        return false;
    const uint32_t player = AvCharGetPlayerId(agent);
    if (!player || player == MissionCliGetPlayerId())
        return false;
    uint32_t trade = FrameGetChild(view, GM_VIEW_DIALOG_FIRST_CODE + DLG_TRADE);
    return !(trade && FrameSendMessage(trade, TRADE_IS_RUNNING, 0, 0));
}

void AgentSelected(uint32_t view, const uint32_t* selected) {
    const uint32_t agent = selected[SELECTED_AGENT];
    if (uint32_t button = FrameGetChild(view, GM_VIEW_CHILD_TRADE_BUTTON)) {
        GmViewSetShowType(GM_VIEW_CHILD_TRADE_BUTTON, GM_VIEW_SHOW_FLAG, !TradeOffered(view, agent));
        FrameShow(button, GmViewGetState()->visibility[GM_VIEW_CHILD_TRADE_BUTTON] == 0);
    }
    // An automatic choice shows as the hover target.
    if (selected[SELECTED_AUTO_CHANGED]) {
        GmViewSetFlag(GM_VIEW_FLAG_HOVER_REFRESH, false);
        GmViewSetHoverTarget(agent);
    }
    if (selected[SELECTED_MANUAL_CHANGED])
        GmCamSetLookAtAgent(0);
    if ((GmViewGetState()->flags & GM_VIEW_FLAG_EXAMINE) && MissionCliIsGameMaster() && GmViewGetState()->target)
        SendExamine(GmViewGetState()->target);
    GmViewShowActionKey(view, GmViewGetState()->target, GM_VIEW_CHILD_TARGET_KEY, KEY_SELECT_TARGET);
}

// The unlock queue: a pop-up for each unlock of an account, PvP or skill unlock and for the
// unlock blurbs, one at a time.
constexpr uint32_t CHILD_UNLOCK_QUEUE = 108;
constexpr uint32_t CHILD_PARTY_REDIRECT = 100;
constexpr int32_t REDIRECT_LAYER = 2;
constexpr UiFrameQueueCreate UNLOCK_QUEUE = {1, 0};

void QueueUnlock(uint32_t view, uint32_t kind, uintptr_t payload) {
    uint32_t queue = FrameGetChild(view, CHILD_UNLOCK_QUEUE);
    if (!queue) {
        queue = FrameCreate(view, UI_FRAME_QUEUE_STYLE_AUTO_DESTROY, CHILD_UNLOCK_QUEUE, UiFrameQueueProc,
                            (uintptr_t)&UNLOCK_QUEUE, u"UnlockBlurb");
        if (!queue)
            return;
        FrameSetForm(view, u"GmView-Popup");
    }
    const GmViewUnlockItem record = {kind, payload};
    UiFrameQueueItem item = {GmUnlockBlurbProc, (uintptr_t)&record, 0, 0};
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ENQUEUE, (uintptr_t)&item, 0);
}

constexpr uint32_t STATE_FOR_NAME_PLATE = 0x80000000;
constexpr unsigned PREF_OBSERVED_PARTY_SHOWN = 36;

// The statistic whose change to 2 opens the deck builder, away from the maps that hold it back.
constexpr uint32_t STAT_DECK = 9;
constexpr int32_t STAT_DECK_READY = 2;
constexpr uint32_t MAP_FLAG_NO_DECK = 0x40000;
constexpr uint32_t MAP_NO_DECK = 212;

void StatChanged(uint32_t view, uint32_t stat) {
    const GmViewMapInfo& map = GmViewGetState()->map;
    if (stat != STAT_DECK || (map.flags & MAP_FLAG_NO_DECK) || map.id == MAP_NO_DECK ||
        CharCliGetStat(STAT_DECK) != STAT_DECK_READY)
        return;
    GmViewOpenDialog(view, DLG_DECK_BUILDER, true, 0);
}

// The first pick-up of a new character shows the inventory once, on a map of type 1, unless the
// item is of kind 6 or 20; elsewhere the chance is given up.
constexpr unsigned PREF_FIRST_PICKUP = 48;
constexpr uint32_t MAP_TYPE_FIRST_PICKUP = 1;
constexpr uint32_t ITEM_KIND_QUIET_A = 6;
constexpr uint32_t ITEM_KIND_QUIET_B = 20;
constexpr uint32_t INVENTORY_SHOW_BAG = 87;

void ItemPickedUp(uint32_t view, uint32_t item) {
    if (!item || !PrefGetFlag(PREF_FIRST_PICKUP))
        return;
    if (GmViewGetState()->map.type != MAP_TYPE_FIRST_PICKUP) {
        PrefSetFlag(PREF_FIRST_PICKUP, false);
        return;
    }
    // An item whose details have not come has no kind yet: the next pick-up decides.
    if (!ItemCliHasDetails(item))
        return;
    const uint32_t kind = ItemCliGetKind(item);
    if (kind == ITEM_KIND_QUIET_A || kind == ITEM_KIND_QUIET_B)
        return;
    if (uint32_t inventory = GmViewOpenDialog(view, DLG_INVENTORY, true, 0))
        FrameSendMessage(inventory, INVENTORY_SHOW_BAG, 0, 0);
    PrefSetFlag(PREF_FIRST_PICKUP, false);
}

// A party battle on an outpost that shows one: the party window hides while it runs; when it
// ends a leader who may start the next gets the battle dialog.
constexpr uint32_t MAP_FLAG_PARTY_BATTLE = 0x80000;
constexpr uint32_t CHILD_BATTLE_GATE = 6;

void BattleStart(uint32_t view, uint32_t started) {
    const GmViewMapInfo& map = GmViewGetState()->map;
    if (map.kind != GM_VIEW_MAP_OUTPOST || !(map.flags & MAP_FLAG_PARTY_BATTLE))
        return;
    GmViewSetShowType(GM_VIEW_CHILD_PARTY_WINDOW, GM_VIEW_SHOW_FLAG, started != 0);
    if (uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY_WINDOW))
        FrameShow(party, GmViewGetState()->visibility[GM_VIEW_CHILD_PARTY_WINDOW] == 0);
    if (!started && PartyCliIsFlag6() && !FrameGetChild(view, CHILD_BATTLE_GATE))
        GmViewOpenPartyBattle(view, true);
}

}  // namespace

bool GmViewOnMessage(uint32_t view, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    switch (msgId) {
    case UI_MSG_AGENT_FLOAT_TEXT:
    case UI_MSG_AGENT_FLOAT_NUMBER:
    case UI_MSG_AGENT_FLOAT_MODEL_TEXT:
        // Every floating record starts with its agent.
        if (wparam)
            CreateAgentFrame(view, GM_VIEW_RANGE_FLOAT_TEXT, (uint32_t) * (const uintptr_t*)wparam, 0,
                             AtModelTextProc, wparam, AGENT_FRAME_LAYER);
        return true;
    case UI_MSG_AGENT_FLOATER_A:
    case UI_MSG_AGENT_FLOATER_B:
    case UI_MSG_AGENT_FLOATER_C:
        DestroyAgentFrames(view, GM_VIEW_RANGE_FLOAT_TEXT, (uint32_t)wparam);
        return true;
    case UI_MSG_AGENT_SPEECH:
        if (const CharUiAgentSpeech* speech = (const CharUiAgentSpeech*)wparam)
            CreateSpeech(view, GmViewSpeech{speech->agent, speech->text, speech->zero[0], speech->zero[1]});
        return true;
    case UI_MSG_AGENT_TEXT_FRAME:
        DestroyAgentFrames(view, GM_VIEW_RANGE_SPEECH, (uint32_t)wparam);
        return true;
    case UI_MSG_AGENT_NAMEPLATE_SHOW:
        if (const AvNamePlateMsg* plate = (const AvNamePlateMsg*)wparam)
            CreateAgentFrame(view, GM_VIEW_RANGE_NAME_PLATE, (uint32_t)plate->agent, NAME_PLATE_STYLE,
                             GmViewNamePlateProc, wparam, NamePlateLayer(plate->style));
        return true;
    case UI_MSG_AGENT_NAMEPLATE_HIDE:
        DestroyAgentFrames(view, GM_VIEW_RANGE_NAME_PLATE, (uint32_t)wparam);
        return true;
    case UI_MSG_AGENT_NAMEPLATE_UPDATE: {
        const AvNamePlateMsg* plate = (const AvNamePlateMsg*)wparam;
        uint32_t code;
        if (!plate || !GmViewAgentChildCode(GM_VIEW_RANGE_NAME_PLATE, (uint32_t)plate->agent, &code))
            return true;
        if (uint32_t frame = FrameGetChild(view, code)) {
            FrameSendMessage(frame, UI_MSG_AGENT_NAME_CHANGED, wparam, 0);
            FrameSetLayer(frame, NamePlateLayer(plate->style));
        }
        return true;
    }
    case UI_MSG_AGENT_LABEL:
        if (const MissionUiAgentLabel* label = (const MissionUiAgentLabel*)wparam)
            if (label->text)
                GmLabelShowText(view, 0,
                                GmLabelText{label->text, label->secondText, label->zero != 0, label->duration,
                                            label->colour});
        return true;
    case UI_MSG_CHAT_CHANNEL_MESSAGE: {
        const CharUiChannelMessage* line = (const CharUiChannelMessage*)wparam;
        if (line && !line->zero && line->text && SpeechChannel(line->channel, false))
            CreateSpeech(view, GmViewSpeech{line->value, line->text, SPEECH_MS, 0});
        return true;
    }
    case UI_MSG_CHAT_PLAYER_MESSAGE: {
        const CharUiPlayerMessage* line = (const CharUiPlayerMessage*)wparam;
        if (!line || !line->text || !SpeechChannel(line->channel, true))
            return true;
        if (uint32_t agent = CharCliPlayerGetAgent(line->playerId))
            CreateSpeech(view, GmViewSpeech{agent, line->text, SPEECH_MS, 1});
        return true;
    }
    case UI_MSG_AGENT_MESSAGE:
        if (wparam)
            AgentMessage(view, *(const CharUiAgentMessage*)wparam);
        return true;
    case UI_MSG_CHAT_MESSAGE: {
        const CommCliUiChat* chat = (const CommCliUiChat*)wparam;
        if (chat && chat->channel == GM_VIEW_ERROR_CHANNEL && chat->text)
            ShowErrorText(view, chat->text);
        return true;
    }
    case UI_MSG_NOTIFY_TEXT:
        if (uint32_t queue = FrameGetChild(view, GM_VIEW_CHILD_NOTIFY_TEXT)) {
            UiFrameQueueItem item = {AtMonologProc, wparam, 0, 0};
            FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ENQUEUE, (uintptr_t)&item, 0);
        }
        return true;
    case UI_MSG_QUEST_ADDED: {
        // The payload starts with the quest.
        CharCliQuestInfo info;
        const char16_t* name = wparam && CharCliQuestGetInfo(*(const uint32_t*)wparam, &info) ? info.name : nullptr;
        if (name && *name) {
            TArray<char16_t> text;
            TextEncodeString(&text, QUEST_ADDED_TEXT, {{TEXT_PARAM_CODED1, name}});
            FrameBroadcastMessage(UI_MSG_NOTIFY_TEXT, (uintptr_t)text.Ptr(), 0);
        }
        return true;
    }
    case UI_MSG_ACCOUNT_NOTICE_REMOVED:
    case UI_MSG_ACCOUNT_NOTICE_PROGRESS:
    case UI_MSG_ACCOUNT_NOTICE:
        GmViewShowNotice(view, msgId == UI_MSG_ACCOUNT_NOTICE_REMOVED ? 0 : msgId == UI_MSG_ACCOUNT_NOTICE_PROGRESS ? 1 : 2,
                         wparam);
        return true;
    case UI_MSG_HERO_COMMANDER_OPEN:
        OpenCommander(view, (uint32_t)wparam);
        return true;
    case UI_MSG_HERO_COMMANDER_CLOSE:
        if (uint32_t dialog = CommanderFrame(view, (uint32_t)wparam))
            FrameClose(dialog);
        return true;
    case UI_MSG_HERO_COMMANDER_TOGGLE:
        if (uint32_t dialog = CommanderFrame(view, (uint32_t)wparam))
            FrameClose(dialog);
        else if (GmHeroCommanderFind((uint32_t)wparam) >= 0)
            OpenCommander(view, (uint32_t)wparam);
        return true;
    case UI_MSG_PARTY_HERO_ADDED:
        if (wparam)
            HeroJoined(*(const PartyCliUiEntry*)wparam);
        return true;
    case UI_MSG_PARTY_HERO_REMOVED:
        if (wparam)
            HeroLeft(*(const PartyCliUiHeroRemoved*)wparam);
        return true;
    case UI_MSG_PARTY_PLAYER_ADDED:
        if (const PartyCliUiEntry* entry = (const PartyCliUiEntry*)wparam)
            if (const PartyCliPlayer* player = (const PartyCliPlayer*)entry->entry)
                if (player->playerId != MissionCliGetPlayerId())
                    GmViewAddFriendOf(player->playerId, FRIEND_CATEGORY_PARTY);
        return true;
    case UI_MSG_PARTY_CLIENT_READY: {
        const uint32_t party = PartyCliGetPlayerPartyId();
        for (unsigned i = 0, count = PartyCliGetPlayerCount(party); i < count; ++i)
            if (const PartyCliPlayer* player = PartyCliGetPlayer(party, i))
                if (player->playerId != MissionCliGetPlayerId())
                    GmViewAddFriendOf(player->playerId, FRIEND_CATEGORY_PARTY);
        GmViewShowPartyWindow(view, false);
        GmViewShowPartyWindow(view, true);
        return true;
    }
    case UI_MSG_GUILD_INVITE_ADDED:
        if (const GuildInvite* invite = (const GuildInvite*)wparam)
            GuildInviteLine(*invite);
        return true;
    case UI_MSG_CHAT_TOGGLE_EXAMINE:
        if (MissionCliIsGameMaster()) {
            const bool on = !(GmViewGetState()->flags & GM_VIEW_FLAG_EXAMINE);
            GmViewSetFlag(GM_VIEW_FLAG_EXAMINE, on);
            ShowChatText(CHANNEL_NOTICE, LITERAL_TEXT,
                         {{TEXT_PARAM_STR1, on ? u"Examine mode enabled." : u"Examine mode disabled."}});
        }
        return true;
    case UI_MSG_CHAT_EXAMINE:
        if (MissionCliIsGameMaster() && GmViewGetState()->target)
            SendExamine(GmViewGetState()->target);
        return true;
    case UI_MSG_SKILL_CANCELED:
    case UI_MSG_SKILL_EXECUTED:
    case UI_MSG_SKILL_USED:
    case UI_MSG_SKILL_INTERRUPTED:
    case UI_MSG_SKILL_WARMUP:
        // Every skill event's record starts with the agent and the skill.
        if (wparam)
            GmViewSkillChatText(msgId, ((const uint32_t*)wparam)[0], ((const uint32_t*)wparam)[1]);
        return true;
    case UI_MSG_HINT:
        if (const UiMsgHint* hint = (const UiMsgHint*)wparam)
            QueueHint(view, *hint);
        return true;
    case UI_MSG_HINT_CLOSE:
        if (!ShowTypeHidden(GM_VIEW_CHILD_HINT, GM_VIEW_SHOW_CUSTOMIZE))
            SendTo(view, GM_VIEW_CHILD_HINT, UI_FRAME_QUEUE_MSG_DISMISS, wparam);
        return true;
    case UI_MSG_GUILD_INFO:
    case UI_MSG_GUILD_CHANGED:
        // The guild's name was what the arrival label waited for.
        GmViewSetFlag(GM_VIEW_FLAG_GUILD_HOLD, false);
        if (!(GmViewGetState()->flags & GM_VIEW_FLAG_CINEMATIC_HOLD))
            GmLabelShowMapName(view);
        return true;
    case UI_MSG_DISTRICT_CHANGED: {
        const GmViewDistrict district = {GmViewGetState()->map.id, GmViewGetState()->map.region,
                                         MissionCliGetDistrictLanguage(), (uint32_t)wparam};
        SendTo(view, GM_VIEW_CHILD_DISTRICT, DISTRICT_SET, (uintptr_t)&district);
        return true;
    }
    case UI_MSG_PLAYER_INFO_CHANGED:
        if (GmViewGetState()->target != GmViewGetState()->lastInteractionAgent)
            GmViewCloseInteractionDialogs(view);
        return true;
    case UI_MSG_CREDITS_SHOW:
        if (!FrameGetChild(view, GM_VIEW_CHILD_CREDITS_ROLL)) {
            uint32_t credits =
                FrameCreate(view, CREDITS_STYLE, GM_VIEW_CHILD_CREDITS_ROLL, CreditsWindowProc, 0, nullptr);
            if (credits) {
                FrameSetLayer(credits, CREDITS_LAYER);
                FrameSendMessage(credits, CREDITS_START, wparam ? *(const uint32_t*)wparam : 0, 0);
            }
        }
        return true;
    case UI_MSG_PROMOTION_OPEN:
        FrameBroadcastMessage(UI_MSG_PROMOTION_LINK, 1, 0);
        return true;
    case UI_MSG_HERO_AI_MODE:
        if (wparam)
            HeroAiMode(*(const CharHeroEntry*)wparam);
        return true;
    case UI_MSG_PARTY_SEARCH_FLAG_SET:
        PartySearchRequest((uint32_t)wparam);
        return true;
    case UI_MSG_PARTY_STATE:
        if (const PartyCliUiCodeText* state = (const PartyCliUiCodeText*)wparam)
            if (state->text)
                CommCliShowText(GM_VIEW_ERROR_CHANNEL, state->text);
        return true;
    case UI_MSG_AGENT_REMOVED:
        GmCamOnAgentRemoved((uint32_t)wparam);
        return true;
    case UI_MSG_AGENT_CAMERA_TARGET:
        GmCamSetAgent((uint32_t)wparam);
        return true;
    case UI_MSG_CINEMATIC_CAMERA:
        if (wparam) {
            float* const* out = (float* const*)wparam;
            if (out[0] && out[1] && out[2])
                GmCamGetView(out[0], out[1], out[2]);
        }
        return true;
    case UI_MSG_AGENT_INIT_REPORTING:
        if (wparam)
            GmCamSetMarker(*(const uint32_t*)wparam);
        return true;
    case UI_MSG_CAMERA_SCRIPT_1:
        if (const CineUiCameraScript1* script = (const CineUiCameraScript1*)wparam)
            GmCamShake(script->value, script->seconds);
        return true;
    case UI_MSG_CAMERA_SCRIPT_2:
        if (const CineUiCameraScript2* script = (const CineUiCameraScript2*)wparam)
            GmCamShakeSmooth(script->value, script->scale, script->seconds);
        return true;
    case UI_MSG_AGENT_VIEW_EFFECT:
        if (const CharCliUiViewEffect* effect = (const CharCliUiViewEffect*)wparam) {
            if (!AvValidate(effect->value))
                return true;
            float at[3];
            AvGetPosition(at, effect->value);
            ViewEffect(effect->a, effect->b, at, false);
        }
        return true;
    case UI_MSG_AGENT_VIEW_EFFECT_RECT:
        if (const CharCliUiViewEffectRect* effect = (const CharCliUiViewEffectRect*)wparam) {
            const float at[3] = {effect->pos.x, effect->pos.y, 0};
            ViewEffect(effect->a, effect->b, at, true);
        }
        return true;
    case UI_MSG_BUFF_ADDED:
        if (const CharCliUiBuffTarget* buff = (const CharCliUiBuffTarget*)wparam)
            if (buff->entry && buff->agent == CharCliAgentGetControlled())
                GmCamAddBuff(GmCamBuffRecord{buff->entry->skill, buff->entry->value, buff->entry->buffId});
        return true;
    case UI_MSG_BUFF_REMOVED:
        GmCamRemoveBuff((uint32_t)wparam);
        return true;
    case UI_MSG_PLAYER_MORALE:
        if (const CharCliUiMoraleBoost* morale = (const CharCliUiMoraleBoost*)wparam)
            GmViewApplyScreenEffect(morale->value, morale->boost);
        return true;
    case UI_MSG_PLAYER_STATUS_CHANGED:
        PlayerRevived();
        return true;
    case UI_MSG_INVENTORY_BAG_ADDED:
        if (wparam < sizeof(BAG_PREFS) / sizeof(BAG_PREFS[0]))
            PrefSetFlag(BAG_PREFS[wparam], true);
        return true;
    case UI_MSG_PLAYER_TEAM:
        GmWalkSetPlayer((uint32_t)wparam);
        return true;
    case UI_MSG_MISSION_MAP_READY:
        GmViewRegisterKeys(view, GmViewGetState()->map.observer);
        // Examining is a game master's; the server judges the rest.
        if (!MissionCliIsGameMaster())
            GmViewSetFlag(GM_VIEW_FLAG_EXAMINE, false);
        return true;
    case UI_MSG_TEMPLATES_DIALOG_CLOSE:
    case UI_MSG_TEMPLATES_MENU_QUERY:
    case UI_MSG_TEMPLATES_LOAD:
    case UI_MSG_TEMPLATES_SAVE_OPEN:
    case UI_MSG_TEMPLATES_CODE_OPEN:
        TemplatesMessage(view, msgId, wparam, lparam);
        return true;
    case UI_MSG_SALVAGE_OPEN:
        if (wparam)
            GmViewConfirmSalvage(view, (const uint32_t*)wparam);
        return true;
    case UI_MSG_PARTY_REDIRECT:
        // The party's redirect replaces one still showing.
        while (uint32_t old = FrameGetChild(view, CHILD_PARTY_REDIRECT))
            FrameDestroy(old);
        if (uint32_t redirect = FrameCreate(view, 0, CHILD_PARTY_REDIRECT, PtRedirectProc, 0, u"DlgRedirect")) {
            FrameSetLayer(redirect, REDIRECT_LAYER);
            FrameSetForm(view, u"GmView-Popup");
        }
        return true;
    case UI_MSG_ACCOUNT_UNLOCK_ADDED: QueueUnlock(view, UNLOCK_ACCOUNT, wparam); return true;
    case UI_MSG_PVP_UNLOCK_ADDED: QueueUnlock(view, UNLOCK_PVP, wparam); return true;
    case UI_MSG_SKILL_UNLOCK_ADDED: QueueUnlock(view, UNLOCK_SKILL, wparam); return true;
    case UI_MSG_UNLOCK_BLURB:
        if (const uint32_t* blurb = (const uint32_t*)wparam; blurb && blurb[1])
            QueueUnlock(view, UNLOCK_BLURB, wparam);
        return true;
    case UI_MSG_AGENT_STATE_CHANGED:
        // The states a name plate shows go on to the agent's plate.
        if (const AvCharStateMsg* state = (const AvCharStateMsg*)wparam)
            if ((state->status & STATE_FOR_NAME_PLATE) && state->agent < GM_VIEW_RANGE_SIZE)
                SendTo(view, GM_VIEW_RANGE_NAME_PLATE + (uint32_t)state->agent, UI_MSG_AGENT_STATE_CHANGED, wparam);
        return true;
    case UI_MSG_ITEM_CHANGED:
        // The icon is drawn again from the item as it is now.
        if (const uint32_t* changed = (const uint32_t*)wparam)
            UiIconReleaseNotify(changed[0]);
        return true;
    case UI_MSG_ITEM_REMOVED:
        // {inventory, item, bag slot, slot}
        if (const uint32_t* removed = (const uint32_t*)wparam)
            UiIconRelease(removed[1]);
        return true;
    case UI_MSG_ITEM_IMAGE_ADDED:
        if (const uint32_t* gone = (const uint32_t*)wparam)
            UiIconRelease(gone[0]);
        return true;
    case UI_MSG_PARTY_OBSERVED:
        // The watched party's window again, shown as the observer's preference says.
        GmViewShowPartyWindow(view, false);
        GmViewHudSetPartyHidden(!PrefGetFlag(PREF_OBSERVED_PARTY_SHOWN));
        GmViewShowPartyWindow(view, true);
        GmViewOpenDialog(view, DLG_MAP_WINDOW, true, 0);
        return true;
    case UI_MSG_AGENT_SELECTED:
        if (const uint32_t* selected = (const uint32_t*)wparam)
            AgentSelected(view, selected);
        return true;
    case UI_MSG_AGENT_ADDED:
        // A player's character that appears gets its party marker.
        if (uint32_t agent = (uint32_t)wparam; agent && AvValidate(agent))
            if (uint32_t player = AvCharGetPlayerId(agent))
                GmViewCreatePartyMarker(view, player);
        return true;
    case UI_MSG_FACTION_CHANGED:
        StatChanged(view, (uint32_t)wparam);
        return true;
    case UI_MSG_SOUND_ZONE_CHANGED:
        ItemPickedUp(view, (uint32_t)wparam);
        return true;
    case UI_MSG_SKILL_PLACE_OPEN:
        // {skill bit, agent, unlocked}: the agent the skill is placed with.
        if (const uint32_t* place = (const uint32_t*)wparam) {
            GmViewCloseInteractionDialogs(view);
            GmViewOpenDialog(view, DLG_SKILL_PLACE, true, wparam);
            GmViewSetLastInteractionAgent(place[1]);
        }
        return true;
    case UI_MSG_PARTY_BATTLE_START:
        if (const PartyCliUiBattleStart* start = (const PartyCliUiBattleStart*)wparam)
            BattleStart(view, start->started);
        return true;
    default:
        return false;
    }
}


void GmViewRegisterMessages(uint32_t frameId, bool observer, bool cinematicRunning) {
    for (uint32_t id : FRAME_BROADCASTS)
        FrameRegisterMessage(frameId, id);
    for (uint32_t id : UI_BROADCASTS)
        FrameRegisterMessage(frameId, id);
    // A player's party client, or the party being watched.
    FrameRegisterMessage(frameId, observer ? UI_MSG_PARTY_OBSERVED : UI_MSG_PARTY_CLIENT_READY);
    FrameUnregisterMessage(frameId, observer ? UI_MSG_PARTY_CLIENT_READY : UI_MSG_PARTY_OBSERVED);
    // The skill chat starts off at every build.
    GmViewRegisterSkillChat(frameId, false);
    if (cinematicRunning)
        FrameUnregisterMessage(frameId, UI_MSG_AGENT_SPEECH);
    else
        FrameRegisterMessage(frameId, UI_MSG_AGENT_SPEECH);
}
