#pragma once
// The sound cache: one entry per sound file and flag group (pan, frequency, positioned). An
// entry reads its file, takes it as sound-script code, a sound to decode whole, a sound to
// stream or one to skip under load, keeps the decoded device sound for every later sound of
// the file, and counts its bytes against a budget. Entries no sound uses sit in a list, the
// oldest dropped first while the cache is over budget. Game-logic side only.

#include "Base/Rtl/File.h"
#include "Base/Rtl/List.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndSound.h"

#include <stddef.h>
#include <stdint.h>

class SndFilter;

constexpr unsigned SND_CACHE_NAME_CHARS = 260;

class CSndCacheImp {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* element);
    CSndCacheImp(const char16_t* name, uint32_t flags);
    // Must hold no sounds.
    ~CSndCacheImp();

    void AddSound(CSoundImp* sound);
    void RemoveSound(CSoundImp* sound);
    void ReleaseStreamBytes();
    const WaveFormat* GetFormat() const { return &m_format; }
    const char16_t* GetName() const { return m_name; }
    uint32_t GetFlags() const { return m_flags; }
    // A voice of the cached sound, or null.
    SndSound* CreateVoice();
    HDecodeTask CreateStreamTask();
    int PollStreamTask(HDecodeTask* task, SndSound** buffer);
    void MarkBad() { m_ok = false; }
    void AddStreamBytes();
    void FeedLevel(uint32_t elapsedMs);
    float GetLevel() const { return m_level; }
    bool HasScript() const { return m_script; }
    // Reads, decodes and starts its waiting sounds as far as it can.
    void Process();
    bool IsOk() const { return m_ok; }
    void SetFile(HFile file) { m_file = file; }
    void DestroyWithSounds();

    TLink m_hashLink;
    TLink m_lruLink;
    TLink m_pendingLink;
    TList<CSoundImp> m_sounds;
    uint32_t m_hash;

private:
    void ReleaseData();
    void ReleaseFile();
    bool ReadFile();

    HFile m_file = nullptr;
    bool m_ok = true;
    bool m_retry = false;  // dropped under load or lost its buffer: read anew once unused
    bool m_held = false;   // its sounds are being walked
    WaveFormat m_format = {};
    uint32_t m_flags;
    SndSound* m_buffer = nullptr;
    uint32_t m_cacheBytes = 0;
    bool m_script = false;  // the file is sound-script code
    void* m_data = nullptr;
    uint32_t m_dataBytes = 0;
    uint32_t m_bufferSize = 0;
    HDecodeTask m_task = nullptr;
    HSndScriptCode m_code = nullptr;
    SndFilter* m_filter = nullptr;
    float m_level = 0;
    char16_t m_name[SND_CACHE_NAME_CHARS];
};

// A new sound for the request; the entry is made and its file opened on the first request.
void SndCacheRequest(const char16_t* name, CSoundHandle* handle, uint32_t flags, const SoundParams* params);
// 16 MiB below 272 MB of memory or on the OpenAL device, 32 MiB below 400 MB, else 64 MiB.
void SndCacheSetBudget();
void ISndCacheSetBudget(uint32_t bytes);  // tests and benchmarks
uint32_t SndCacheGetBudget();
void SndCacheProcessPending();
void SndCacheEvict();
void SndCacheOnTypeVolume(unsigned type);
// Every entry without script code, with all their sounds gone.
void SndCacheDropSounds();
void SndCacheShutdown();
uint32_t SndCacheGetBytes();
unsigned SndCacheGetEntryCount();
// Tests only: the entry of a name and flag group, or null.
CSndCacheImp* ISndCacheFind(const char16_t* name, uint32_t flags);
