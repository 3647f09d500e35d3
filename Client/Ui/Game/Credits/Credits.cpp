#include "Client/Ui/Game/Credits/Credits.h"

#include "Base/Rtl/Log.h"

std::vector<const ConstCreditsRow*> CreditsGetChapterRows(int32_t chapter) {
    std::vector<const ConstCreditsRow*> rows;
    unsigned cursor = 0;
    while (const ConstCreditsRow* row = ConstCreditsNext(chapter, &cursor))
        rows.push_back(row);
    return rows;
}

std::vector<std::u16string> CreditsSplitNames(const std::u16string& list) {
    std::vector<std::u16string> names;
    size_t start = 0;
    for (;;) {
        size_t at = list.find(u';', start);
        names.push_back(list.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
        if (at == std::u16string::npos)
            break;
        start = at + 1;
    }
    return names;
}

std::vector<CreditsName> CreditsPlaceNames(uint32_t firstCode, const std::u16string& list, bool hasSingleList,
                                           uint32_t limit) {
    std::vector<std::u16string> names = CreditsSplitNames(list);
    if (firstCode == CREDITS_CHILD_DOUBLE_FIRST && !hasSingleList && !names.empty() && names[0].empty())
        firstCode = CREDITS_CHILD_SINGLE_FIRST;
    uint32_t term = firstCode == CREDITS_CHILD_DOUBLE_FIRST ? CREDITS_CHILD_DOUBLE_TERM : CREDITS_CHILD_SINGLE_TERM;
    if (limit && limit < term)
        term = limit;
    std::vector<CreditsName> placed;
    uint32_t code = firstCode;
    for (std::u16string& name : names) {
        if (code >= term) {
            // The string files are data: a list longer than its codes keeps what fits.
            LogWrite(LOG_TYPE_ERROR, "Credits: a list of %zu names has room for %zu; the rest are dropped",
                     names.size(), placed.size());
            break;
        }
        placed.push_back({code++, std::move(name)});
    }
    return placed;
}

unsigned CreditsColumnOf(uint32_t childCode) {
    if (childCode < CREDITS_CHILD_DOUBLE_FIRST)
        return 0;
    return (childCode - CREDITS_CHILD_DOUBLE_FIRST) % 2;
}

void CreditsRollStart(CreditsRoll* roll, uint32_t nowMs) {
    roll->lastMs = nowMs;
    roll->offset = 0;
    roll->end = 0;
}

void CreditsRollLayout(CreditsRoll* roll, float viewHeight, float listHeight) { roll->end = viewHeight + listHeight; }

bool CreditsRollStep(CreditsRoll* roll, uint32_t nowMs) {
    roll->offset += (float)(nowMs - roll->lastMs) * CREDITS_ROLL_SPEED / 1000;
    roll->lastMs = nowMs;
    return !(roll->end < roll->offset);
}
