#include "Client/Composite/CpsSummary.h"

static CompositeSummary s_own;

void CompositeGetSummary(const void* handle, CompositeSummary* out) {
    // Other composites' summaries come with their handles; none is open yet.
    *out = handle ? CompositeSummary{} : s_own;
}

void CompositeSetOwnSummary(const CompositeSummary& summary) {
    s_own = summary;
}
