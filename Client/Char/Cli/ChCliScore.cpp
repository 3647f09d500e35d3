// Score history. The words of a load or an append come from the server, so a buffer that does
// not match what its message names is logged and the history stays as it was.

#include "Client/Char/Cli/ChCliScore.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

static CharCliScoreHistory& History() {
    return ICharCliGetContext()->score;
}

static uint32_t BitCount(uint32_t mask) {
    return (uint32_t)__builtin_popcount(mask);
}

void CharCliScoreBufferAppend(uint32_t count, const uint32_t* words) {
    std::vector<uint32_t>& buffer = History().buffer;
    if (buffer.size() + count > CHAR_SCORE_BUFFER_MAX_WORDS) {
        LogWrite(LOG_TYPE_ERROR, "CharCliScoreBufferAppend (%u words): score buffer full, dropped",
                 (unsigned)(buffer.size() + count));
        buffer.clear();
        return;
    }
    buffer.insert(buffer.end(), words, words + count);
}

void CharCliScoreHistoryLoad(uint32_t sliceCount, uint32_t teamMask) {
    CharCliScoreHistory& history = History();
    uint64_t need = (uint64_t)sliceCount * BitCount(teamMask) * CHAR_SCORE_COLUMNS;
    if (sliceCount > CHAR_SCORE_MAX_SLICES || need != history.buffer.size()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliScoreHistoryLoad (slices %u, mask 0x%x): %u words do not fit", sliceCount,
                 teamMask, (unsigned)history.buffer.size());
        history.buffer.clear();
        return;
    }
    for (std::vector<CharCliScoreSlice>& team : history.teams)
        team.clear();
    const uint32_t* source = history.buffer.data();
    for (uint32_t index = 0; index < 32; ++index) {
        if (!(teamMask >> index & 1))
            continue;
        if (history.teams.size() <= index)
            history.teams.resize(index + 1);
        std::vector<CharCliScoreSlice>& team = history.teams[index];
        team.resize(sliceCount);
        for (CharCliScoreSlice& slice : team)
            for (uint32_t& value : slice.value)
                value = *source++;
    }
    ASSERT_MSG(source == history.buffer.data() + history.buffer.size(), "scoreDataCurr == scoreData + scoreCount");
    history.timeSliceCount = sliceCount;
    // The memory goes: a load comes once per match.
    std::vector<uint32_t>().swap(history.buffer);
    FrameBroadcastMessage(UI_MSG_SCORE_HISTORY_RESET, 0, 0);
}

void CharCliScoreHistoryAdd(uint32_t timeSlice, uint32_t teamMask) {
    CharCliScoreHistory& history = History();
    uint64_t need = (uint64_t)BitCount(teamMask) * CHAR_SCORE_COLUMNS;
    if (timeSlice != history.timeSliceCount || timeSlice >= CHAR_SCORE_MAX_SLICES || need != history.buffer.size()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliScoreHistoryAdd (slice %u, mask 0x%x): %u words or slice out of order (%u)",
                 timeSlice, teamMask, (unsigned)history.buffer.size(), history.timeSliceCount);
        history.buffer.clear();
        return;
    }
    const uint32_t* source = history.buffer.data();
    for (uint32_t index = 0; index < 32; ++index) {
        if (!(teamMask >> index & 1))
            continue;
        if (history.teams.size() <= index)
            history.teams.resize(index + 1);
        std::vector<CharCliScoreSlice>& team = history.teams[index];
        if (team.size() < timeSlice + 1)
            team.resize(timeSlice + 1, CharCliScoreSlice{});
        for (uint32_t& value : team[timeSlice].value)
            value = *source++;
    }
    ++history.timeSliceCount;
    history.buffer.clear();
    uint32_t count = history.timeSliceCount;
    FrameBroadcastMessage(UI_MSG_SCORE_HISTORY_ADDED, (uintptr_t)&count, 0);
}

uint32_t CharCliScoreEnum(uint32_t* cookie) {
    const CharCliScoreHistory& history = History();
    uint32_t size = (uint32_t)history.teams.size();
    for (uint32_t index = *cookie; index < size; ++index) {
        if (!history.teams[index].empty()) {
            *cookie = index + 1;
            return index;
        }
    }
    *cookie = size;
    return 0;
}

void CharCliScoreGetColumn(uint32_t team, uint32_t column, std::vector<uint32_t>* out) {
    const CharCliScoreHistory& history = History();
    ASSERT_MSG(team < history.teams.size(), "index < m_count");
    ASSERT_MSG(column < CHAR_SCORE_COLUMNS, "column < CHAR_SCORE_COLUMNS");
    const std::vector<CharCliScoreSlice>& slices = history.teams[team];
    size_t start = out->size();
    out->resize(start + slices.size());
    uint32_t* at = out->data() + start;
    for (const CharCliScoreSlice& slice : slices)
        *at++ = slice.value[column];
    ASSERT_MSG(at == out->data() + out->size(), "scoreDataPtr == scoreData->Term()");
}

uint32_t CharCliScoreGetSliceCount() {
    return History().timeSliceCount;
}

void CharCliOnScoreValues(uint32_t count0, const uint32_t* list0) {
    CharCliScoreBufferAppend(count0, list0);
}

void CharCliOnScoreHistoryReset(uint32_t v0, uint32_t v1) {
    CharCliScoreHistoryLoad(v0, v1);
}

void CharCliOnScoreHistoryAdd(uint32_t v0, uint32_t v1) {
    CharCliScoreHistoryAdd(v0, v1);
}
