#include "Client/Mission/MsnScore.h"

#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

void MsnScoreClear(MsnScoreTable* table) {
    for (MsnScoreLine* line : table->lines)
        delete line;
    table->lines.clear();
}

static MsnScoreLine* Find(uint32_t index) {
    MsnScoreTable* table = &IMissionCliGetContext()->scores;
    return index < table->lines.size() ? table->lines[index] : nullptr;
}

int MsnScoreOnLine(uint32_t index, uint32_t flags, uint32_t limit, const char16_t* text1, uint32_t value2,
                   const char16_t* text2, uint32_t value3, uint32_t value4, uint32_t value5) {
    MsnScoreTable* table = &IMissionCliGetContext()->scores;
    if (index >= table->lines.size())
        table->lines.resize(index + 1);
    delete table->lines[index];
    MsnScoreLine* line = new MsnScoreLine{flags & ~SCORE_FLAG_RUNNING, limit, text1, value2, text2, value3, value4,
                                          value5, 0};
    if (line->flags & SCORE_FLAG_CLOCK) {
        line->flags |= SCORE_FLAG_RUNNING;
        line->clock = TimeGetMs();
    }
    table->lines[index] = line;
    MissionUiScoreLine payload = {index,
                                  line->flags,
                                  line->limit,
                                  line->text1.empty() ? nullptr : line->text1.c_str(),
                                  line->value2,
                                  line->text2.empty() ? nullptr : line->text2.c_str(),
                                  line->value3,
                                  line->value4,
                                  line->value5};
    FrameBroadcastMessage(UI_MSG_SCORE_UPDATE, (uintptr_t)&payload, 0);
    return 1;
}

int MsnScoreOnRemoved(uint32_t index) {
    MsnScoreTable* table = &IMissionCliGetContext()->scores;
    if (index < table->lines.size()) {
        delete table->lines[index];
        table->lines[index] = nullptr;
    }
    uint32_t payload[1] = {index};
    FrameBroadcastMessage(UI_MSG_SCORE_RESET, (uintptr_t)payload, 0);
    return 1;
}

int MsnScoreOnResume(uint32_t index) {
    MsnScoreLine* line = Find(index);
    if (line && (line->flags & SCORE_FLAG_CLOCK) && !(line->flags & SCORE_FLAG_RUNNING)) {
        line->clock = TimeGetMs() - line->clock;
        line->flags |= SCORE_FLAG_RUNNING;
    }
    return 1;
}

int MsnScoreOnStop(uint32_t index, uint32_t elapsedMs) {
    MsnScoreLine* line = Find(index);
    if (line && (line->flags & SCORE_FLAG_RUNNING)) {
        line->clock = elapsedMs;
        line->flags &= ~SCORE_FLAG_RUNNING;
    }
    return 1;
}

uint32_t MissionCliGetScoreClock(uint32_t index) {
    const MsnScoreLine* line = Find(index);
    if (!line || !(line->flags & SCORE_FLAG_CLOCK))
        return 0;
    uint32_t elapsed = (line->flags & SCORE_FLAG_RUNNING) ? TimeGetMs() - line->clock : line->clock;
    if (!line->limit)
        return elapsed;
    return elapsed >= line->limit ? 0 : line->limit - elapsed;
}
