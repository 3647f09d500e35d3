#pragma once
// The character client's slot and message tables, registered once for every benchmark that
// needs them.

void BenchCharRegister();
