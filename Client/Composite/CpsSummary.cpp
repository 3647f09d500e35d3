#include "Client/Composite/CpsSummary.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Composite/CpsPlayer.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the summary's words are little-endian in memory");

void CompositeGetSummary(const void* handle, CompositeSummary* out) {
    ASSERT(out);
    *out = {};
    if (const CICompositePlayer* player = ICompositeGetPlayer((HandleRec*)handle))
        player->GetSummary(out);
}
