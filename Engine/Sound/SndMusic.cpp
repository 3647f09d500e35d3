#include "Engine/Sound/SndMusic.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/RefObject.h"
#include "Base/Services/Riff.h"
#include "Engine/Sound/Artistry/SndArtistry.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndEnvelope.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"

#include <string>

constexpr uint32_t HANDLE_KEY_MUSIC = HandleKey("amus");
constexpr uint32_t ENVELOPE_STEP_MS = 50;
constexpr unsigned MUSIC_TYPE = 3;

enum : int { MUSIC_OPEN, MUSIC_LOADING, MUSIC_PLAYING, MUSIC_STOPPING, MUSIC_DONE };

class CMusicHandle;

struct CMusic {
    TLink link;
    CMusicHandle* handle = nullptr;
    HDecodeTask task = nullptr;
    SoundParams params = {};
    SndSound* buffer = nullptr;
    HFile file = nullptr;
    void* data = nullptr;
    uint32_t bytes = 0;
    int state = MUSIC_OPEN;
    uint32_t lastEnvelope = 0;
    uint32_t fadeMs = 1000;
    std::u16string name;
};

static TList<CMusic> s_music(&CMusic::link);

class CMusicHandle final : public CRefObject {
public:
    ~CMusicHandle() override;
    CMusic* m_music = nullptr;
};

static void Stop(CMusic* music);

CMusicHandle::~CMusicHandle() {
    if (CMusic* music = m_music) {
        m_music = nullptr;
        music->handle = nullptr;
        Stop(music);
    }
}

static void Destroy(CMusic* music) {
    if (music->handle)
        music->handle->m_music = nullptr;
    if (music->data)
        FileReleaseData(music->file, music->data);
    if (music->task) {
        SndDecodeSetDoneCallback(music->task, nullptr, nullptr);
        HandleClose(music->task);
    }
    if (music->file)
        HandleClose(music->file);
    if (music->buffer)
        SndGetDevice()->ReleaseSound(music->buffer);
    delete music->params.volumeEnvelope;
    delete music;
}

// The stream's last run: a music still current and stopping is done.
static void* OnStreamDone(void* param) {
    CMusic* music = static_cast<CMusic*>(param);
    if (music == s_music.Head() && music->state == MUSIC_STOPPING)
        music->state = MUSIC_DONE;
    return nullptr;
}

static void Stop(CMusic* music) {
    if (music->state == MUSIC_STOPPING || music->state == MUSIC_DONE)
        return;
    if (music->buffer) {
        if (SndGetDevice()->IsPlaying(music->buffer))
            SndDecodeFadeOut(music->buffer, music->fadeMs, music->params.attenuation);
        SndGetDevice()->ReleaseSound(music->buffer);
        music->buffer = nullptr;
    }
    if (music->task) {
        // A task already gone calls back at once, and finds the music stopping.
        music->state = MUSIC_STOPPING;
        SndDecodeSetDoneCallback(music->task, OnStreamDone, music);
    } else {
        music->state = MUSIC_DONE;
    }
}

HMusic SndMusicPlay(const char16_t* file, const SoundParams* params) {
    ASSERT(file);
    ASSERT_MSG(!(params->flags & SND_FLAG_NO_HANDLE), "!(info.flags & SND_FLAG_NO_HANDLE)");
    CMusicHandle* handle = new CMusicHandle;
    HMusic result = HandleCreate(handle, "HMusic", HANDLE_KEY_MUSIC);
    if (SndIsNullDevice())
        return result;
    CMusic* music = new CMusic;
    music->params = *params;
    // Of the envelopes music follows its volume's alone, from its first key.
    music->params.frequencyEnvelope = music->params.panEnvelope = nullptr;
    music->params.volumeEnvelope = nullptr;
    music->params.flags &= ~(SND_FLAG_FREQUENCY_ENVELOPE | SND_FLAG_PAN_ENVELOPE);
    if ((params->flags & SND_FLAG_VOLUME_ENVELOPE) && params->volumeEnvelope && params->volumeEnvelope->Count()) {
        music->params.volumeEnvelope = new SndVolumeEnvelope(*params->volumeEnvelope);
        music->params.volumeOffset = music->params.volumeEnvelope->Start();
        music->params.flags |= SND_FLAG_VOLUME_OFFSET;
    } else {
        music->params.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
    }
    music->params.flags |= SND_FLAG_STREAMING | SND_FLAG_CATEGORY;
    music->params.categoryId = SND_CATEGORY_MUSIC;
    music->name = file;
    music->handle = handle;
    handle->m_music = music;
    CMusic* current = s_music.Head();
    if (current && !(current->params.flags & SND_FLAG_MUSIC_KEEP))
        Stop(current);
    s_music.Link(music);
    return result;
}

static CMusic* MusicOf(HMusic music) {
    CMusicHandle* handle = static_cast<CMusicHandle*>(HandleGetObject(music, HANDLE_KEY_MUSIC));
    ASSERT(handle);
    return handle->m_music;
}

bool SndMusicIsPlaying(HMusic music) {
    return MusicOf(music) != nullptr;
}

static void Refresh(CMusic* music) {
    music->params.attenuation = SndComputeAttenuation(&music->params);
    if (music->buffer)
        SndGetDevice()->SetVolume(music->buffer, music->params.attenuation);
}

void SndMusicSetVolume(HMusic handle, float volume) {
    CMusic* music = MusicOf(handle);
    if (!music)
        return;
    music->params.volume = SndVolumeToDb(volume);
    Refresh(music);
}

void SndMusicStopAll() {
    CMusic* current = s_music.Head();
    while (CMusic* waiting = current ? s_music.Next(current) : nullptr)
        Destroy(waiting);
    if (current)
        Stop(current);
}

void SndMusicStopFade(uint32_t ms) {
    if (CMusic* current = s_music.Head())
        current->fadeMs = ms < SND_MUSIC_FADE_MAX_MS ? ms : SND_MUSIC_FADE_MAX_MS;
    SndMusicStopAll();
}

void SndMusicDestroyAll() {
    while (CMusic* music = s_music.Head())
        Destroy(music);
}

static void LogOpenFailed(const char16_t* name, uint32_t error) {
    char16_t label[SND_FILE_LABEL_CHARS];
    LogWriteW(LOG_TYPE_ERROR, u"Music '%s' failed to open (%d)", SndFileLabel(name, label), (int)error);
}

// One state step: 0 when the music has ended.
static int Step(CMusic* music) {
    CSoundDevice* device = SndGetDevice();
    switch (music->state) {
        case MUSIC_OPEN: {
            uint32_t stream = 0;
            if (!(music->params.flags & SND_FLAG_MUSIC_NO_PLUGIN))
                stream = ArtistryStartStream(SndGetMusicState());
            if (stream) {
                music->task = SndDecodeCreatePlugin(stream);
                music->params.volumeOffset = ArtistryGetStreamVolume(stream);
                music->params.flags |= SND_FLAG_VOLUME_OFFSET;
            } else {
                uint32_t error = 0;
                music->file = FileOpenPath(music->name.c_str(), FILE_OPEN_READ | FILE_OPEN_READ_ONLY, &error);
                if (!music->file) {
                    LogOpenFailed(music->name.c_str(), error);
                    return 0;
                }
            }
            music->state = MUSIC_LOADING;
            return 1;
        }
        case MUSIC_LOADING:
            if (music->task) {
                WaveFormat format;
                uint32_t bytes = 0;
                SndSound* buffer = nullptr;
                if (!SndDecodeGetResult(&music->task, &buffer, &bytes, &format))
                    return 1;
                if (!buffer)
                    return 0;
                music->buffer = buffer;
                music->params.attenuation = SndComputeAttenuation(&music->params);
                device->PlaySound(&music->params, &format, buffer);
                music->lastEnvelope = SndGetCurrentTime();
                music->state = MUSIC_PLAYING;
                return 1;
            }
            if (!FileIsReadDone(music->file))
                return 1;
            music->data = FileReadAll(music->file, &music->bytes);
            if (!music->data || !music->bytes || RiffDataGetType(music->bytes, music->data) == SND_SCRIPT_RIFF_TYPE)
                return 0;
            music->task = SndDecodeCreate(music->file, music->data, music->bytes,
                                          music->params.flags & SND_FLAG_STREAMING, nullptr);
            ASSERT_MSG(music->task, "m_decodeTask");
            return 1;
        case MUSIC_PLAYING:
            if (!music->buffer)
                return 1;
            if (SndGetCurrentTime() - music->lastEnvelope >= ENVELOPE_STEP_MS) {
                uint32_t step = SndGetCurrentTime() - music->lastEnvelope;
                music->lastEnvelope = SndGetCurrentTime();
                if (music->params.flags & SND_FLAG_VOLUME_ENVELOPE) {
                    int32_t offset = music->params.volumeEnvelope->Evaluate(step);
                    if (offset != music->params.volumeOffset) {
                        music->params.volumeOffset = offset;
                        Refresh(music);
                    }
                    if (music->params.volumeEnvelope->AtEnd())
                        music->params.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
                }
                if (!device->IsPlaying(music->buffer))
                    Stop(music);
            }
            return 1;
        case MUSIC_STOPPING: return 1;
        case MUSIC_DONE: return 0;
        default: ASSERT_MSG(false, "No valid case for switch variable 'm_state'"); return 0;
    }
}

void SndMusicUpdate() {
    CMusic* current = s_music.Head();
    if (!current || Step(current))
        return;
    Destroy(current);
    // Of the requests that waited, only the newest plays.
    CMusic* newest = s_music.Tail();
    while (CMusic* music = s_music.Head()) {
        if (music == newest)
            break;
        Destroy(music);
    }
}

void SndMusicOnTypeVolume(unsigned type) {
    if (type != MUSIC_TYPE)
        return;
    if (CMusic* current = s_music.Head())
        Refresh(current);
}

unsigned SndMusicCount() {
    unsigned count = 0;
    for (CMusic* music = s_music.Head(); music; music = s_music.Next(music))
        ++count;
    return count;
}
