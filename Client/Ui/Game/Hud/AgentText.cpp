#include "Client/Ui/Game/Hud/AgentText.h"

#include "Base/Rtl/Array.h"

#include <math.h>

namespace {

struct AgentText {
    uint32_t agent;
    float life;
    bool party;
};

TArray<AgentText> s_texts;

void RemoveIf(bool (*drop)(const AgentText&)) {
    for (unsigned i = s_texts.Count(); i-- > 0;)
        if (drop(s_texts[i]))
            s_texts.DeleteOrdered(i);
}

}  // namespace

void AtReset() { s_texts.Trim(0); }

void AtPartyReset() {
    RemoveIf([](const AgentText& t) { return t.party; });
}

void AtUpdate(float elapsed) {
    if (!isfinite(elapsed) || elapsed <= 0)
        return;
    for (unsigned i = 0; i < s_texts.Count(); ++i)
        s_texts[i].life -= elapsed;
    RemoveIf([](const AgentText& t) { return t.life <= 0; });
}

void AtAdd(uint32_t agent, float seconds, bool party) { s_texts.Add(AgentText{agent, seconds, party}); }

unsigned AtCount() { return s_texts.Count(); }
