#include "Client/AgentView/AvFlag.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/avmap.h"

#include <math.h>

static TArray<AvGhost*> s_flagGhostArray;

// Model files of flags 0 to 3; the higher flags share flag 1's.
static const uint32_t FLAG_FILES[AV_FLAGS] = {254690, 254695, 254696, 254697, 254695, 254695, 254695, 254695};

static void Empty(uint32_t flag) {
    if (flag >= s_flagGhostArray.Count() || !s_flagGhostArray[flag])
        return;
    AvGhostDestroy(s_flagGhostArray[flag]);
    s_flagGhostArray[flag] = nullptr;
}

void AvFlagSet(uint32_t flag, const PathPosition& position) {
    if (flag >= AV_FLAGS) {
        LogWrite(LOG_TYPE_ERROR, "Ground flag %u dropped: flags run from 0 to %u", flag, AV_FLAGS - 1);
        return;
    }
    Empty(flag);
    if (!AvIsDrawEnabled())
        return;
    if (!isfinite(position.position.x) || !isfinite(position.position.y)) {
        LogWrite(LOG_TYPE_ERROR, "Ground flag %u dropped: no point to plant it at", flag);
        return;
    }
    while (s_flagGhostArray.Count() <= flag)
        s_flagGhostArray.Add(nullptr);
    Vec3 point = AvMapGroundPoint(position.position, position.plane);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, FLAG_FILES[flag]);
    AvGhost* ghost = AvGhostCreateFromFile(path, 0, INFINITY, point, GHOST_FLAG_NO_PRELOAD);
    if (!ghost) {
        // The model comes from the game data: a flag without one is shown as none.
        LogWrite(LOG_TYPE_ERROR, "Ground flag %u not planted: no model from file %u", flag, FLAG_FILES[flag]);
        return;
    }
    AvGhostSetEndCallback(ghost, AvFlagOnGhostEnd);
    s_flagGhostArray[flag] = ghost;
}

void AvFlagClear(uint32_t flag) {
    Empty(flag);
}

void AvFlagOnGhostEnd(AvGhost* ghost) {
    unsigned count = s_flagGhostArray.Count(), index = 0;
    while (index < count && s_flagGhostArray[index] != ghost)
        ++index;
    ASSERT_MSG(index != count, "index != count");
    s_flagGhostArray[index] = nullptr;
}

void AvFlagShutdown() {
    s_flagGhostArray.Clear();
}

unsigned IAvFlagGetSlots() {
    return s_flagGhostArray.Count();
}

AvGhost* IAvFlagGet(uint32_t flag) {
    return flag < s_flagGhostArray.Count() ? s_flagGhostArray[flag] : nullptr;
}
