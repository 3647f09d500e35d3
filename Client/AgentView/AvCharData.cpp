#include "Client/AgentView/AvCharData.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

using IAgentView::CCharData;

static TArray<CCharData*> s_charData;
// The records go with the table at exit, even where no shutdown ran (a test, a frame after it).
static struct CharDataAtExit {
    ~CharDataAtExit();
} s_charDataAtExit;

CCharData* CharDataFind(uint32_t agent) {
    return agent < s_charData.Count() ? s_charData[agent] : nullptr;
}

CCharData* CharDataGet(uint32_t agent) {
    // Ids come from server messages; the table holds what the views can.
    if (agent >= AV_MAX_AGENTS) {
        LogWrite(LOG_TYPE_ERROR, "No character data for agent %u: ids run below %u", agent, AV_MAX_AGENTS);
        return nullptr;
    }
    if (agent >= s_charData.Count())
        s_charData.SetCountZero(agent + 1);
    if (!s_charData[agent])
        s_charData[agent] = new CCharData;
    return s_charData[agent];
}

void CharDataReset(uint32_t agent) {
    if (CCharData* data = CharDataFind(agent))
        *data = CCharData();
}

void CharDataAdvanceAll(float dt) {
    for (unsigned i = 0; i < s_charData.Count(); ++i)
        if (CCharData* data = s_charData[i])
            for (AvCharStat& stat : data->stats)
                StatAdvance(&stat, dt);
}

void CharDataShutdown() {
    for (unsigned i = 0; i < s_charData.Count(); ++i)
        delete s_charData[i];
    s_charData.Clear();
}

CharDataAtExit::~CharDataAtExit() {
    CharDataShutdown();
}

float StatAdd(float from, float delta, float* applied) {
    float result = from + delta;
    if (result > 1)
        result = 1;
    float floor = from < 0 ? from : 0;
    if (result < floor)
        result = floor;
    if (applied)
        *applied = result - from;
    return result;
}

void StatAdvance(AvCharStat* stat, float dt) {
    if (stat->valueRate != 0)
        stat->value = StatAdd(stat->value, stat->valueRate * dt, nullptr);
    if (stat->baseRate != 0)
        stat->base = StatAdd(stat->base, stat->baseRate * dt, nullptr);
}

// Keeps the missing points of the fraction when the maximum goes from o to n.
static void Rescale(float* fraction, float* rate, float o, float n) {
    float points = o * *fraction;
    float change = n - o;
    if (change > 0 && change > n - points)
        change = n - points;
    *fraction = (points + change) / n;
    *rate = *rate * o / n;
}

void StatSetMaximum(AvCharStat* stat, uint32_t maximum) {
    if (!maximum) {
        *stat = AvCharStat();
        return;
    }
    if (stat->maximum) {
        Rescale(&stat->value, &stat->valueRate, (float)stat->maximum, (float)maximum);
        Rescale(&stat->base, &stat->baseRate, (float)stat->maximum, (float)maximum);
    }
    stat->maximum = maximum;
}

float StatShown(const AvCharStat& stat) {
    float shown = stat.base < stat.value ? stat.base : stat.value;
    return shown < 0 ? 0 : shown > 1 ? 1 : shown;
}

// A stat index from a server message that names no stat is dropped, not read past the record.
static AvCharStat* Stat(uint32_t agent, unsigned stat, const char* entry) {
    if (stat >= AV_CHAR_STATS) {
        LogWrite(LOG_TYPE_ERROR, "%s: agent %u has no stat %u", entry, agent, stat);
        return nullptr;
    }
    CCharData* data = CharDataGet(agent);
    return data ? &data->stats[stat] : nullptr;
}

static void ChangeValue(AvCharStat* stat, float delta) {
    stat->value = StatAdd(stat->base < stat->value ? stat->base : stat->value, delta, nullptr);
}

void CharDataChangeStat(uint32_t agent, unsigned stat, float delta, uint32_t flags) {
    AvCharStat* s = Stat(agent, stat, "CharDataChangeStat");
    // Flag bit 0: the change is shown only, the record already has it.
    if (s && !(flags & 1))
        ChangeValue(s, delta);
}

void CharDataChangeHealth(uint32_t agent, float delta, uint32_t flags) {
    AvCharStat* s = Stat(agent, AV_CHAR_STAT_HEALTH, "CharDataChangeHealth");
    if (s && !(flags & 2))
        ChangeValue(s, delta);
}

void CharDataChangeEnergy(uint32_t agent, unsigned stat, float delta) {
    if (stat != AV_CHAR_STAT_ENERGY) {
        LogWrite(LOG_TYPE_ERROR, "CharDataChangeEnergy: agent %u, stat %u is not energy", agent, stat);
        return;
    }
    if (AvCharStat* s = Stat(agent, stat, "CharDataChangeEnergy"))
        ChangeValue(s, delta);
}

void CharDataSetStatBase(uint32_t agent, unsigned stat, float base, float baseRate) {
    if (AvCharStat* s = Stat(agent, stat, "CharDataSetStatBase")) {
        s->base = base;
        s->baseRate = baseRate;
    }
}

void CharDataSetStatValue(uint32_t agent, unsigned stat, float value) {
    if (AvCharStat* s = Stat(agent, stat, "CharDataSetStatValue"))
        s->value = value;
}

void CharDataSetStatMaximum(uint32_t agent, unsigned stat, uint32_t maximum) {
    if (AvCharStat* s = Stat(agent, stat, "CharDataSetStatMaximum"))
        s->maximum = maximum;
}

void CharDataSetStatRate(uint32_t agent, unsigned stat, float valueRate) {
    if (AvCharStat* s = Stat(agent, stat, "CharDataSetStatRate"))
        s->valueRate = valueRate;
}

static void Die(CCharData* data) {
    for (AvCharStat& stat : data->stats) {
        stat.value = 0;
        stat.valueRate = 0;
    }
}

static void ReportState(uint32_t agent, uint32_t status, uint32_t changed) {
    AvCharStateMsg msg = {agent, status & CHAR_STATUS_REPORTED, changed};
    FrameBroadcastMessage(UI_MSG_AGENT_STATE_CHANGED, (uintptr_t)&msg, 0);
}

void CharDataSetStatus(uint32_t agent, uint32_t status, bool report) {
    CCharData* data = CharDataGet(agent);
    if (!data)
        return;
    data->status = status;
    if (status & CHAR_STATUS_DEAD)
        Die(data);
    if (report)
        ReportState(agent, status, CHAR_STATUS_REPORTED);
}

void CharDataUpdateStatus(uint32_t agent, uint32_t status, bool report) {
    CCharData* data = CharDataGet(agent);
    if (!data)
        return;
    uint32_t old = data->status;
    data->status = status;
    if ((status & CHAR_STATUS_DEAD) && !(old & CHAR_STATUS_DEAD))
        Die(data);
    uint32_t changed = (status ^ old) & CHAR_STATUS_REPORTED;
    if (report && changed)
        ReportState(agent, status, changed);
}

void CharDataSetLevel(uint32_t agent, uint8_t level) {
    CCharData* data = CharDataGet(agent);
    if (!data)
        return;
    data->level = level;
    FrameBroadcastMessage(UI_MSG_AGENT_LEVEL, agent, level);
}

void CharDataSetProfessions(uint32_t agent, uint8_t primary, uint8_t secondary) {
    CCharData* data = CharDataGet(agent);
    if (!data)
        return;
    data->professions[0] = primary;
    data->professions[1] = secondary;
    AvCharProfessionMsg msg = {agent, primary, secondary};
    FrameBroadcastMessage(UI_MSG_AGENT_PROFESSION, (uintptr_t)&msg, 0);
}

void CharDataSetGuild(uint32_t agent, uint16_t guild) {
    if (CCharData* data = CharDataGet(agent))
        data->guild = guild;
}

void CharDataSetTeamColour(uint32_t agent, uint8_t colour) {
    CCharData* data = CharDataGet(agent);
    if (!data)
        return;
    data->teamColour = colour;
    AvSelectRefreshAgent(agent);
}

void CharDataSetSpecialIdle(uint32_t agent, uint8_t index) {
    if (CCharData* data = CharDataGet(agent))
        data->specialIdle = index;
}

uint8_t CharDataGetLevel(uint32_t agent) {
    CCharData* data = CharDataFind(agent);
    return data ? data->level : AV_CHAR_LEVEL_UNKNOWN;
}

uint8_t CharDataGetProfession(uint32_t agent, unsigned index) {
    CCharData* data = CharDataFind(agent);
    return data && index < 2 ? data->professions[index] : 0;
}

uint32_t CharDataGetStatus(uint32_t agent) {
    CCharData* data = CharDataFind(agent);
    return data ? data->status : 0;
}

void CharDataGetStat(uint32_t agent, unsigned stat, AvStatReport* report) {
    CCharData* data = CharDataFind(agent);
    if (!data || stat >= AV_CHAR_STATS) {
        *report = {1, 0, 0, 0, 0};
        return;
    }
    const AvCharStat& s = data->stats[stat];
    *report = {StatShown(s), s.maximum, s.valueRate, s.base < 0 ? 0 : s.base, data->status};
    if (data->TestStatus(CHAR_STATUS_DEAD)) {
        report->fill = 0;
        report->valueRate = 0;
    }
}

bool CharDataIsKnown(uint32_t agent) {
    CCharData* data = CharDataFind(agent);
    return data && data->level != AV_CHAR_LEVEL_UNKNOWN;
}
