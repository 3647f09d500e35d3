#include "Client/AgentView/AvSoundCalls.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/File.h"

static const uint32_t s_effectFiles[SOUND_EFFECTS] = {230194};

// Fire and forget: the device keeps no handle for these.
constexpr uint32_t AV_SOUND_FLAGS = SND_FLAG_NO_HANDLE | 1;

HSound AvSoundPlayFile(const char16_t* file, const SndVector* position, bool priority) {
    uint32_t flags = AV_SOUND_FLAGS | (priority ? (uint32_t)SND_FLAG_PRIORITY : 0u);
    if (position)
        return SndPlay3d(file, flags, position, 0);
    return SndPlay(file, flags);
}

void AvSoundPlayEffect(uint32_t effect, const SndVector* position, bool priority) {
    // The number may come from the server: one past the table is its mistake.
    if (effect >= SOUND_EFFECTS) {
        LogWrite(LOG_TYPE_ERROR, "Sound effect %u ignored: there are %u", effect, SOUND_EFFECTS);
        return;
    }
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, s_effectFiles[effect]);
    AvSoundPlayFile(path, position, priority);
}
