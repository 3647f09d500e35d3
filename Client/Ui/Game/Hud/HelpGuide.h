#pragma once
// The help guide's entries: the game view opens the entries of each map it enters; an entry
// opened once is not opened again in the session.

#include <stdint.h>

void HelpGuideOpenMapEntries(uint32_t mapId);
bool HelpGuideIsMapOpened(uint32_t mapId);
void HelpGuideReset();
// The help guide's part of the interface context: created and destroyed with it, both
// starting and ending with no entry opened.
void HelpGuideContextCreate();
void HelpGuideContextDestroy();
