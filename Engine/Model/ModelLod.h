#pragma once
// Level-of-detail overrides: nesting counters that force every model to full detail and
// keep impostors from being drawn. Callers pair each true with a false; the counters are
// not clamped.

void ModelForceFullDetail(bool on);
void ModelSuppressImpostors(bool on);
int ModelGetFullDetailCount();
int ModelGetImpostorSuppressCount();
