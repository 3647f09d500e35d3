#include "Engine/Sound/Artistry/SndArtistry.h"

#include "Base/Os/Linux/Exe/OsReg.h"

static unsigned s_state;
static uint32_t s_stream;  // the current stream: never one here

bool ArtistryLoad() {
    s_state = ARTISTRY_STATE_NONE;
    char16_t path[512];
    OsRegReadProgramString(u"AdaptiveMusic", u"MusicPath", path, 512);
    if (path[0])
        s_state = ARTISTRY_STATE_INSTALLED;
    return false;
}

void ArtistryUnload() {
    s_stream = 0;
    if (s_state != ARTISTRY_STATE_INSTALLED)
        s_state = ARTISTRY_STATE_NONE;
}

unsigned ArtistryGetState() {
    return s_state;
}

uint32_t ArtistryStartStream(const int32_t*) {
    return 0;
}

void ArtistryStopStream(uint32_t stream) {
    if (stream && stream == s_stream)
        s_stream = 0;
}

bool ArtistryGetStreamFormat(uint32_t, WaveFormat*) {
    return false;
}

uint32_t ArtistryRead(uint32_t, void*, uint32_t) {
    return 0;
}

int32_t ArtistryGetStreamVolume(uint32_t) {
    return 0;
}
