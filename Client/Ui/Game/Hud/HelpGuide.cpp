#include "Client/Ui/Game/Hud/HelpGuide.h"

#include "Base/Rtl/Array.h"

static TBitArray s_opened;

void HelpGuideOpenMapEntries(uint32_t mapId) { s_opened.SetBit(mapId); }

bool HelpGuideIsMapOpened(uint32_t mapId) { return s_opened.TestBit(mapId); }

void HelpGuideReset() { s_opened.Clear(); }

void HelpGuideContextCreate() { s_opened.Clear(); }

void HelpGuideContextDestroy() { s_opened.Clear(); }
