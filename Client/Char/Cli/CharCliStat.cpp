// Statistics, faction values and titles: the bodies of the statistic and title messages, the
// deferred step that shows pending statistics, and the windows' accessors.

#include "Client/Char/Cli/CharCliStat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"

namespace {

CharCliStatState& State() {
    return ICharCliGetContext()->stats;
}

void Broadcast(uint32_t msgId, uintptr_t param) {
    FrameBroadcastMessage(msgId, param, 0);
}

std::u16string Copy(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}

// The chat tier of statistic 9's value.
uint32_t AnnouncedTier(int32_t value) {
    if (value < 11)
        return 5;
    return value <= 15 ? 10 : 15;
}

}  // namespace

void CharCliOnStatsSet(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9, uint32_t v10, uint32_t v11, uint32_t v12, uint32_t v13, uint32_t v14) {
    const uint32_t values[CHAR_STATS] = {v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14};
    CharCliStatState& state = State();
    for (unsigned i = 0; i < CHAR_STATS; ++i) {
        CharCliStatPair& pair = state.stat[i];
        const int32_t value = (int32_t)values[i];
        const bool changed = pair.shown != 0 && pair.shown != value;
        pair.pending = pair.shown = value;
        if (changed)
            Broadcast(UI_MSG_FACTION_CHANGED, i);
    }
}

void CharCliOnFactionStat(uint32_t n, uint32_t value) {
    static const uint32_t kMsg[4] = {UI_MSG_FACTION_STAT_1, UI_MSG_FACTION_STAT_2, UI_MSG_FACTION_STAT_3,
                                     UI_MSG_FACTION_STAT_4};
    ASSERT_MSG(n >= 1 && n <= 4, "faction value 1 to 4");
    State().faction[n - 1] = value;
    Broadcast(kMsg[n - 1], 0);
}

void CharCliOnStatDelta(uint32_t stat, uint32_t deltaBits) {
    // The statistic number is the server's: one past the table is its mistake, not ours.
    if (stat >= CHAR_STATS) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnStatDelta: statistic %u is not below %u: dropped", stat, CHAR_STATS);
        return;
    }
    const int32_t delta = (int32_t)deltaBits;
    CharCliStatState& state = State();
    state.stat[stat].pending = (int32_t)((uint32_t)state.stat[stat].pending + deltaBits);
    const uint32_t controlled = CharCliAgentGetControlled();
    if (controlled && delta >= 0) {
        switch (stat) {
        case 0: AvCharFloatText(controlled, deltaBits); break;
        case 1: AvCharFloatColouredText(controlled, 0, deltaBits); break;
        case 3: AvCharFloatColouredText(controlled, 1, deltaBits); break;
        case 5: AvCharFloatColouredText(controlled, 3, deltaBits); break;
        case 11: AvCharFloatColouredText(controlled, 2, deltaBits); break;
        default: break;
        }
    }
    if (!state.pendingStat) {
        state.pendingStat = 1;
        AvPostDeferredCall(CharCliStatPendingShow);
    }
}

void CharCliStatPendingShow() {
    CharCliStatState& state = State();
    // A context reset between the delta and its turn leaves nothing scheduled.
    if (!state.pendingStat)
        return;
    --state.pendingStat;
    ASSERT_MSG(!state.pendingStat, "!context->pendingStat");
    unsigned noted[CHAR_STATS];
    unsigned count = 0;
    for (unsigned i = 0; i < CHAR_STATS; ++i) {
        CharCliStatPair& pair = state.stat[i];
        if (pair.pending == pair.shown)
            continue;
        pair.shown = pair.pending;
        noted[count++] = i;
    }
    for (unsigned k = 0; k < count; ++k) {
        Broadcast(UI_MSG_FACTION_CHANGED, noted[k]);
        if (noted[k] != CHAR_STAT_ANNOUNCED)
            continue;
        const int32_t value = state.stat[CHAR_STAT_ANNOUNCED].shown;
        TArray<char16_t> coded;
        TextEncodeString(&coded, 84410, {{TEXT_PARAM_NUM1, (uint32_t)value}, {TEXT_PARAM_NUM2, AnnouncedTier(value)}});
        CommCliShowText(CHAR_STAT_CHAT_CHANNEL, coded.Ptr());
    }
}

void CharCliOnTitleTier(uint32_t tier, uint32_t id, uint32_t maximum, const char16_t* text) {
    if (tier >= CHAR_TITLE_TIER_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnTitleTier: tier %u is not below %u: dropped", tier, CHAR_TITLE_TIER_MAX);
        return;
    }
    std::vector<CharCliTitleTier>& tiers = State().tiers;
    if (tiers.size() <= tier)
        tiers.resize(tier + 1);
    tiers[tier].id = id;
    tiers[tier].maximum = maximum;
    tiers[tier].text = Copy(text);
}

void CharCliOnTitleValue(uint32_t title, uint32_t value) {
    std::vector<CharCliTitle>& titles = State().titles;
    if (title >= titles.size() || titles[title].name.empty())
        return;
    titles[title].values[1] = value;
    Broadcast(UI_MSG_TITLE_CHANGED, title);
}

void CharCliOnTitle(uint32_t title, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9, const char16_t* name, const char16_t* text2) {
    if (title >= CHAR_TITLE_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnTitle: title %u is not below %u: dropped", title, CHAR_TITLE_MAX);
        return;
    }
    std::vector<CharCliTitle>& titles = State().titles;
    if (titles.size() <= title)
        titles.resize(title + 1);
    CharCliTitle& record = titles[title];
    const uint32_t values[CHAR_TITLE_VALUES] = {v1, v2, v3, v4, v5, v6, v7, v8, v9};
    for (unsigned i = 0; i < CHAR_TITLE_VALUES; ++i)
        record.values[i] = values[i];
    record.name = Copy(name);
    record.text2 = Copy(text2);
    Broadcast(UI_MSG_TITLE_CHANGED, title);
}

int32_t CharCliGetStat(unsigned stat) {
    ASSERT_MSG(stat < CHAR_STATS, "stat < arrsize(context->stat)");
    return State().stat[stat].shown;
}

bool CharCliStatIsVisible(unsigned bit) {
    ASSERT_MSG(bit < CHAR_STATS_VIS, "vis < CHAR_STATS_VIS");
    return (CharCliGetEquipDisplayFlags() >> bit) & 1;
}

uint32_t CharCliGetFactionStat1() {
    return State().faction[0];
}

uint32_t CharCliGetFactionStat2() {
    return State().faction[1];
}

uint32_t CharCliGetFactionStat3() {
    return State().faction[2];
}

uint32_t CharCliGetFactionStat4() {
    return State().faction[3];
}

uint32_t CharCliGetFactionStanding() {
    const CharCliStatState& state = State();
    const int32_t first = state.stat[1].shown;
    const int32_t third = state.stat[3].shown;
    if (first == third)
        return 4;
    return third >= first ? 1 : 0;
}

int32_t CharCliTitleEnum(uint32_t* cookie) {
    const std::vector<CharCliTitle>& titles = State().titles;
    while (*cookie < titles.size()) {
        const uint32_t title = (*cookie)++;
        if (titles[title].values[1])
            return (int32_t)title;
    }
    return -1;
}

const CharCliTitle* CharCliTitleGet(uint32_t title) {
    const std::vector<CharCliTitle>& titles = State().titles;
    return title < titles.size() ? &titles[title] : nullptr;
}

uint32_t CharCliTitleGetValue(uint32_t title) {
    const CharCliTitle* record = CharCliTitleGet(title);
    return record ? record->values[1] : 0;
}

const char16_t* CharCliTitleGetName(uint32_t title) {
    const CharCliTitle* record = CharCliTitleGet(title);
    return record ? record->name.c_str() : u"";
}

const char16_t* CharCliTitleGetText2(uint32_t title) {
    const CharCliTitle* record = CharCliTitleGet(title);
    return record ? record->text2.c_str() : u"";
}

const CharCliTitleTier* CharCliTitleGetProgress(uint32_t tier) {
    const std::vector<CharCliTitleTier>& tiers = State().tiers;
    return tier < tiers.size() ? &tiers[tier] : nullptr;
}

const char16_t* CharCliTitleFormatValue(uint32_t tenthsFlag, uint32_t value) {
    if (tenthsFlag & 1)
        return TextBuildCodedArgs(33145, {{TEXT_PARAM_NUM1, value / 10}, {TEXT_PARAM_NUM2, value % 10}});
    return TextBuildCodedArgs(4, {{TEXT_PARAM_NUM1, value}});
}

const char16_t* CharCliTitleGetText(uint32_t tier, bool flag, bool formatted) {
    const CharCliTitleTier* record = CharCliTitleGetProgress(tier);
    const char16_t* text = record ? record->text.c_str() : u"";
    if (!formatted)
        return text;
    // The tier text is the server's: it goes in only when it is valid coded text.
    const char16_t* maximum = CharCliTitleFormatValue(record ? record->id : 0, record ? record->maximum : 0);
    TArray<char16_t> detail;
    if (TextValidateCoded(text))
        TextEncodeString(&detail, 33146, {{TEXT_PARAM_CODED1, text}, {TEXT_PARAM_CODED2, maximum}});
    else
        TextEncodeString(&detail, 33146, {{TEXT_PARAM_CODED2, maximum}});
    return TextConcatCoded(TextBuildCoded(flag ? 10 : 11), detail.Ptr());
}

void CharCliOnDisplayFlags(uint32_t set, uint32_t mask) {
    CharCliContext* context = ICharCliGetContext();
    context->equipDisplayFlags = set | (context->equipDisplayFlags & ~mask);
    const uint32_t payload[2] = {mask, context->equipDisplayFlags};
    FrameBroadcastMessage(UI_MSG_AGENT_DOLL_UPDATE, (uintptr_t)payload, 0);
}

uint32_t CharCliGetEquipDisplayFlags() {
    return ICharCliGetContext()->equipDisplayFlags;
}
