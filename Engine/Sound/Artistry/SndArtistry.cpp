#include "Engine/Sound/Artistry/SndArtistry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/SndFormat.h"
#include "Platform/Loader/Loader.h"

#include <string.h>

// The library's entry points, in the order they are looked up.
struct ArtistryInstance {
    int (*initialize)();
    void (*destroy)();
    void* setLogging;  // looked up, never called
    int (*start)(const int32_t* musicState);
    void (*stop)();
    int (*getFormat)(WaveFormat* format);
    uint32_t (*getData)(void* buffer, uint32_t bytes);
    int32_t (*getVolume)(uint32_t stream);
};

static const char* const EXPORTS[] = {
    "ArtistryInitialize", "ArtistryDestroy", "ArtistrySetLogging", "ArtistryStart",
    "ArtistryStop",       "ArtistryGetFormat", "ArtistryGetData",  "ArtistryGetVolume",
};
static_assert(sizeof(EXPORTS) / sizeof(EXPORTS[0]) * sizeof(void*) == sizeof(ArtistryInstance));

static unsigned s_state;
static uint32_t s_stream;   // the current stream, 0 when none
static uint32_t s_streams;  // streams started so far
static ArtistryInstance s_instance;
static HLoaderModule s_library;

static void Release() {
    if (s_instance.destroy)
        s_instance.destroy();
    memset(&s_instance, 0, sizeof(s_instance));
    s_stream = 0;
    if (s_library)
        LoaderClose(s_library);
    s_library = nullptr;
    if (s_state != ARTISTRY_STATE_INSTALLED)
        s_state = ARTISTRY_STATE_NONE;
}

bool ArtistryLoad() {
    s_state = ARTISTRY_STATE_NONE;
    char16_t folder[512];
    OsRegReadProgramString(u"AdaptiveMusic", u"MusicPath", folder, 512);
    if (!folder[0])
        return false;
    s_state = ARTISTRY_STATE_INSTALLED;
    char path[1600];
    // Room for the separator and the library's name after the folder.
    StrUtf16ToUtf8(path, sizeof(path) - 20, folder);
    unsigned length = (unsigned)strlen(path);
    if (length && path[length - 1] != '\\' && path[length - 1] != '/')
        path[length++] = '/';
    strcpy(path + length, "ds_Tarnwold.dll");
    s_library = LoaderOpen(path);
    bool found = s_library != nullptr;
    void** slots = reinterpret_cast<void**>(&s_instance);
    for (unsigned i = 0; found && i < sizeof(EXPORTS) / sizeof(EXPORTS[0]); ++i) {
        slots[i] = LoaderGetExport(s_library, EXPORTS[i]);
        found = slots[i] != nullptr;
    }
    if (found && s_instance.initialize()) {
        s_state = ARTISTRY_STATE_READY;
        return true;
    }
    Release();
    return false;
}

void ArtistryUnload() {
    Release();
}

unsigned ArtistryGetState() {
    return s_state;
}

uint32_t ArtistryStartStream(const int32_t* musicState) {
    if (!s_instance.start || !s_instance.start(musicState))
        return 0;
    s_stream = ++s_streams;
    s_state = ARTISTRY_STATE_STREAMING;
    return s_stream;
}

void ArtistryStopStream(uint32_t stream) {
    if (!stream || stream != s_stream)
        return;
    ASSERT(s_instance.stop);
    s_instance.stop();
    s_stream = 0;
    s_state = ARTISTRY_STATE_READY;
}

bool ArtistryGetStreamFormat(uint32_t stream, WaveFormat* format) {
    if (!stream || stream != s_stream)
        return false;
    ASSERT(s_instance.getFormat);
    return s_instance.getFormat(format) != 0;
}

uint32_t ArtistryRead(uint32_t stream, void* buffer, uint32_t bytes) {
    if (!stream || stream != s_stream)
        return 0;
    ASSERT(s_instance.getData);
    uint32_t done = 0;
    while (done < bytes) {
        uint32_t got = s_instance.getData((uint8_t*)buffer + done, bytes - done);
        if (!got)
            break;
        done += got < bytes - done ? got : bytes - done;
    }
    return done;
}

int32_t ArtistryGetStreamVolume(uint32_t stream) {
    if (!stream || stream != s_stream)
        return 0;
    ASSERT(s_instance.getVolume);
    return s_instance.getVolume(stream);
}
