#include "Client/Ui/Game/GmLabel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliContext.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/GmApi.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/TextCoded.h"

#include <algorithm>
#include <math.h>

namespace {

constexpr uint32_t CLASS_FLAG_LABEL = 0x80;
constexpr uint32_t TEXT_STYLE = 0x24100;
constexpr int32_t TEXT_FONT_STYLE = 10;
constexpr float CLEAR_SECONDS = 1;
constexpr float SUBTEXT_AFTER = 1;

TArray<uint32_t> s_labels;  // frame ids, ascending
unsigned s_mapNameShows;

float HoldOf(uintptr_t packed) { return (float)(packed >> 16 & 0xffff); }
float FadeOf(uintptr_t packed) { return (float)(packed & 0xffff); }

uint32_t Round16(float seconds) {
    // Times are the game's own; past what 16 bits hold they hold the longest.
    if (!(seconds > 0))
        return 0;
    float r = roundf(seconds);
    return r >= 65535 ? 65535 : (uint32_t)r;
}

uint32_t MakeText(uint32_t parent, uint32_t code, const char16_t* coded, int32_t style, uint32_t color) {
    uint32_t child = FrameCreate(parent, TEXT_STYLE, code, CtlTextProc, (uintptr_t)coded, nullptr);
    FrameSetOpacity(child, 0);
    FrameSendMessage(child, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
    FrameSetTextStyle(child, style);
    return child;
}

void Register(uint32_t frame) {
    s_labels.Add(frame);
    std::sort(s_labels.Ptr(), s_labels.Term());
}

void Unregister(uint32_t frame) {
    uint32_t* end = s_labels.Term();
    uint32_t* at = std::lower_bound(s_labels.Ptr(), end, frame);
    if (at != end && *at == frame)
        s_labels.DeleteOrdered((unsigned)(at - s_labels.Ptr()));
}

void Layout(uint32_t frame, float w, float h) {
    uint32_t text = FrameGetChild(frame, GM_LABEL_CHILD_TEXT);
    uint32_t subtext = FrameGetChild(frame, GM_LABEL_CHILD_SUBTEXT);
    ASSERT_MSG(text, "textId");
    ASSERT_MSG(subtext, "subTextId");
    const Vec2 unbounded = {w, 0};
    Vec2 ts = FrameMeasure(text, unbounded), ss = FrameMeasure(subtext, unbounded);
    // Measured from the low edges: the subtext sits low, the text above it after the gap.
    float subY = h / 2 - (ts.y + ss.y + GM_LABEL_GAP) / 2;
    FrameSetRect(subtext, {w / 2 - ss.x / 2, subY}, ss);
    FrameSetRect(text, {w / 2 - ts.x / 2, subY + ss.y + GM_LABEL_GAP}, ts);
}

}  // namespace

uint32_t GmLabelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseFlags |= CLASS_FLAG_LABEL;
        return 0;
    case FRAME_MSG_CREATE: {
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        Register(hdr.frameId);
        const GmLabelRecord* record = *(const GmLabelRecord* const*)wparam;
        ASSERT_MSG(record, "data.createParam");
        MakeText(hdr.frameId, GM_LABEL_CHILD_TEXT, record->text, TEXT_FONT_STYLE, record->color);
        MakeText(hdr.frameId, GM_LABEL_CHILD_SUBTEXT, record->subtext, record->subtextStyle, record->color);
        *hdr.param = (uintptr_t)(Round16(record->holdSeconds) << 16 | Round16(record->fadeSeconds));
        FrameSetTimer(hdr.frameId, GM_LABEL_TIMER_SHOW, record->delaySeconds > 0 ? record->delaySeconds : 0);
        return 0;
    }
    case FRAME_MSG_TIMER: {
        const FrameMsgTimer& timer = *(const FrameMsgTimer*)wparam;
        float fade = FadeOf(*hdr.param);
        switch (timer.code) {
        case GM_LABEL_TIMER_SHOW:
            FrameFade(FrameGetChild(hdr.frameId, GM_LABEL_CHILD_TEXT), fade, 0, 1, 0);
            FrameSetTimer(hdr.frameId, GM_LABEL_TIMER_SUBTEXT, SUBTEXT_AFTER);
            FrameSetTimer(hdr.frameId, GM_LABEL_TIMER_HIDE, HoldOf(*hdr.param));
            break;
        case GM_LABEL_TIMER_SUBTEXT:
            FrameFade(FrameGetChild(hdr.frameId, GM_LABEL_CHILD_SUBTEXT), fade, 0, 1, 0);
            break;
        case GM_LABEL_TIMER_HIDE:
            FrameFade(hdr.frameId, fade, 1, 0, FRAME_FADE_DESTROY);
            break;
        default:
            break;
        }
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Layout(hdr.frameId, msg.clientWidth, msg.clientHeight);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        Unregister(hdr.frameId);
        *hdr.param = 0;
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void GmLabelClearAll() {
    s_mapNameShows = 0;
    for (unsigned i = 0; i < s_labels.Count(); ++i) {
        uint32_t frame = s_labels[i];
        for (uint32_t code : {GM_LABEL_TIMER_SHOW, GM_LABEL_TIMER_SUBTEXT, GM_LABEL_TIMER_HIDE})
            FrameStopTimer(frame, code);
        FrameFade(frame, CLEAR_SECONDS, 1, 0, FRAME_FADE_DESTROY);
    }
    s_labels.SetCount(0);
}

void GmLabelClearAllAlias() { GmLabelClearAll(); }

unsigned GmLabelCount() { return s_labels.Count(); }

static uint32_t Create(uint32_t parent, uint32_t childCode, const GmLabelRecord& record) {
    unsigned shows = s_mapNameShows;
    GmLabelClearAll();
    s_mapNameShows = shows;
    return FrameCreate(parent, 0, childCode, GmLabelProc, (uintptr_t)&record, nullptr);
}

uint32_t GmLabelShowText(uint32_t parent, uint32_t childCode, const GmLabelText& text) {
    bool big = text.subtext && text.subtext[0] && text.subtextFlag;
    GmLabelRecord record = {text.text, text.subtext, big ? 8 : 9, text.color, 0,
                            text.holdSeconds > 0 ? text.holdSeconds : 4, 2};
    return Create(parent, childCode, record);
}

static uint32_t RegionSubtext(uint32_t region) {
    switch (region) {
    case 0: return 819;
    case 1: case 12: case 15: return 23682;
    case 2: case 14: return 23681;
    case 5: case 6: return 31435;
    case 7: return 818;
    case 8: return 1213;
    case 9: return 820;
    case 10: return 32240;
    case 11: return 31434;
    case 13: return 32241;
    case 18: return 71287;
    case 19: return 77605;
    default: return 0;
    }
}

bool GmLabelGetArrivalSubtext(uint32_t mapId, uint32_t region, TArray<char16_t>* subtext, int32_t* style) {
    subtext->SetCount(0);
    *style = 9;
    bool any = false;
    if (region == 4) {
        // A guild hall names the player's guild; the guild comes from the server, which may
        // have sent none: the subtext then goes without the name.
        uint32_t guild = GuildCliGetHostGuildIndex();
        const char16_t* name = guild ? GuildCliGetName(guild) : nullptr;
        const char16_t* tag = guild ? GuildCliGetTag(guild) : nullptr;
        if (!guild)
            LogWrite(LOG_TYPE_ERROR, "GmLabel: map %u is a guild hall but the player has no guild", mapId);
        TextEncodeString(subtext, 510, {{TEXT_PARAM_STR1, name ? name : u""}, {TEXT_PARAM_STR2, tag ? tag : u""}});
        *style = 8;
        any = true;
    } else if (uint32_t id = RegionSubtext(region)) {
        TextEncodeString(subtext, id);
        any = true;
    }
    const ConstMissionClientData* row = ConstMissionFindClientData(mapId);
    if (row && row->holderKind) {
        if (const GuildMapHolder* holder = GuildCliFindEntry(mapId)) {
            TArray<char16_t> holderText, joined;
            TextEncodeString(&holderText, 510, {{TEXT_PARAM_STR1, holder->name}, {TEXT_PARAM_STR2, holder->tag}});
            if (!any)
                TextEncodeString(subtext, 100298);
            TextEncodeString(&joined, 33061, {{TEXT_PARAM_CODED1, subtext->Ptr()}, {TEXT_PARAM_CODED2, holderText.Ptr()}});
            subtext->SetCount(0);
            subtext->Add(joined.Ptr(), joined.Count());
            *style = 8;
            any = true;
        }
    }
    return any;
}

uint32_t GmLabelShowMapName(uint32_t parent) {
    ++s_mapNameShows;
    uint32_t map = MissionCliGetMapId();
    const ConstMissionClientData* row = ConstMissionFindClientData(map);
    if (!row || map == GM_LABEL_NO_MAP)
        return 0;
    uint32_t region = GmMissionGetRegion(map);
    bool named = region == 2 || region == 14 || region == 18 || MissionCliGetMap() == 0;
    if (!named)
        return 0;
    TArray<char16_t> text, subtext;
    TextEncodeString(&text, row->name);
    int32_t style = 9;
    bool any = GmLabelGetArrivalSubtext(map, region, &subtext, &style);
    GmLabelRecord record = {text.Ptr(), any ? subtext.Ptr() : nullptr, style, 0, 3, 6, 2};
    return Create(parent, 0, record);
}

unsigned GmLabelGetMapNameShows() { return s_mapNameShows; }
