#include "Engine/Sound/SndCache.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Pool.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Riff.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndMain.h"

#include <new>

// Entries differ by name (ignoring case) and by these flags.
constexpr uint32_t ENTRY_FLAGS = SND_FLAG_PAN | SND_FLAG_FREQUENCY | SND_FLAG_3D;
constexpr unsigned BUCKETS = 1024;

static Pool s_entryPool;
struct Bucket {
    TList<CSndCacheImp> list{&CSndCacheImp::m_hashLink};
};
static Bucket s_buckets[BUCKETS];
static TList<CSndCacheImp> s_lru(&CSndCacheImp::m_lruLink);
static TList<CSndCacheImp> s_pending(&CSndCacheImp::m_pendingLink);
static uint32_t s_cacheBytes;
static uint32_t s_budget = 0x1000000;
static unsigned s_entries;

static TList<CSndCacheImp>* BucketOf(uint32_t hash) {
    return &s_buckets[hash & (BUCKETS - 1)].list;
}

void* CSndCacheImp::operator new(size_t bytes) {
    return PoolAlloc(&s_entryPool, bytes, "CSndCacheImp");
}

void CSndCacheImp::operator delete(void* element) {
    PoolFree(&s_entryPool, element);
}

CSndCacheImp::CSndCacheImp(const char16_t* name, uint32_t flags)
    : m_sounds(&CSoundImp::m_entryLink), m_flags(flags) {
    StrCopy(m_name, name, SND_CACHE_NAME_CHARS);
    m_hash = StrHashI(m_name);
    BucketOf(m_hash)->Link(this);
    ++s_entries;
}

CSndCacheImp::~CSndCacheImp() {
    ASSERT(!m_sounds.Head());
    if (m_buffer)
        SndGetDevice()->ReleaseSound(m_buffer);
    ASSERT(s_cacheBytes >= m_cacheBytes);
    s_cacheBytes -= m_cacheBytes;
    ReleaseData();
    HandleCloseOptional(m_task);
    HandleCloseOptional(m_file);
    HandleCloseOptional(m_code);
    if (m_filter)
        SndFilterChainRelease(m_filter);
    --s_entries;
}

void CSndCacheImp::ReleaseData() {
    if (m_data) {
        ASSERT(m_file);
        FileReleaseData(m_file, m_data);
        m_data = nullptr;
        m_dataBytes = 0;
    }
}

void CSndCacheImp::ReleaseFile() {
    ReleaseData();
    HandleCloseOptional(m_file);
    m_file = nullptr;
}

void CSndCacheImp::AddSound(CSoundImp* sound) {
    m_sounds.Link(sound);
    s_lru.Unlink(this);
}

void CSndCacheImp::RemoveSound(CSoundImp* sound) {
    m_sounds.Unlink(sound);
    if (m_sounds.Head())
        return;
    // Data dropped under load: a fresh entry reads the file on the next request, instead of
    // this one ending every request until it happens to be evicted.
    if (m_retry && !m_held) {
        delete this;
        return;
    }
    s_lru.Link(this);
}

void CSndCacheImp::ReleaseStreamBytes() {
    ASSERT(s_cacheBytes >= m_bufferSize);
    ASSERT(m_cacheBytes >= m_bufferSize);
    s_cacheBytes -= m_bufferSize;
    m_cacheBytes -= m_bufferSize;
}

void CSndCacheImp::AddStreamBytes() {
    m_cacheBytes += m_bufferSize;
    s_cacheBytes += m_bufferSize;
}

SndSound* CSndCacheImp::CreateVoice() {
    if (!m_ok)
        return nullptr;
    ASSERT(!(m_flags & SND_FLAG_STREAMING));
    if (!m_buffer)
        return nullptr;
    SndSound* voice = SndGetDevice()->DuplicateSound(m_buffer);
    if (!voice) {
        SndGetDevice()->ReleaseSound(m_buffer);
        m_buffer = nullptr;
        ASSERT(s_cacheBytes >= m_cacheBytes);
        s_cacheBytes -= m_cacheBytes;
        m_cacheBytes = 0;
        m_ok = false;
        m_retry = true;
    }
    return voice;
}

HDecodeTask CSndCacheImp::CreateStreamTask() {
    return SndDecodeCreate(m_file, m_data, m_dataBytes, m_flags | SND_FLAG_STREAMING, m_filter);
}

int CSndCacheImp::PollStreamTask(HDecodeTask* task, SndSound** buffer) {
    return SndDecodeGetResult(task, buffer, &m_bufferSize, &m_format);
}

void CSndCacheImp::FeedLevel(uint32_t elapsedMs) {
    if (!m_filter)
        return;
    SndFilterChainSetSteps(m_filter, elapsedMs);
    m_level = m_filter->GetLevel();
}

// Whether a sound may be skipped under load, and whether it is.
static bool KeepUnderLoad(uint32_t flags) {
    unsigned type = flags & SND_FLAG_TYPE_MASK;
    if ((flags & SND_FLAG_LOOPING) || type == 3 || type == 4)
        return true;
    return SndGetTypeVolume(type < SND_NUM_TYPES ? type : 0) >= 0.01f &&
           SndDecodeGetActiveCount() < SndGetDecodeLimit();
}

// Step 1: false while the data is not there yet.
bool CSndCacheImp::ReadFile() {
    if (m_task) {
        SndSound* buffer = nullptr;
        uint32_t bytes = 0;
        if (!SndDecodeGetResult(&m_task, &buffer, &bytes, &m_format))
            return false;
        m_buffer = buffer;
        m_ok = buffer != nullptr;
        m_bufferSize = buffer ? bytes : 0;
        m_cacheBytes += m_bufferSize;
        s_cacheBytes += m_bufferSize;
        ReleaseFile();
        return true;
    }
    if (!m_file) {
        m_ok = false;
        return true;
    }
    if (!FileIsReadDone(m_file))
        return false;
    m_data = FileReadAll(m_file, &m_dataBytes);
    if (m_data && RiffDataGetType(m_dataBytes, m_data) == SND_SCRIPT_RIFF_TYPE) {
        // Sound-script code whatever the file's name.
        HRiff riff = RiffOpen(RIFF_CREATE_BORROW, m_dataBytes, m_data);
        m_code = SndScriptCodeLoad(m_name, riff);
        HandleCloseOptional(riff);
        m_script = true;
        m_cacheBytes += m_dataBytes;
        s_cacheBytes += m_dataBytes;
        ReleaseFile();
        return true;
    }
    if (!m_data || !m_dataBytes || !KeepUnderLoad(m_flags)) {
        bool dropped = m_data && m_dataBytes;
        ReleaseFile();
        // Its sounds find no buffer and end; the entry goes with the last of them.
        m_ok = false;
        m_retry = dropped;
        return true;
    }
    if (m_flags & SND_FLAG_LEVEL)
        m_filter = SndFilterCreate(0);
    if (SndDecodeWantsStream(m_data, m_dataBytes, m_flags)) {
        m_flags |= SND_FLAG_STREAMING;
        return true;
    }
    m_task = SndDecodeCreate(m_file, m_data, m_dataBytes, m_flags, m_filter);
    if (!m_task) {
        m_ok = false;
        return true;
    }
    return ReadFile();
}

void CSndCacheImp::Process() {
    // Its sounds may end here; the entry stays until the walk is done.
    m_held = true;
    bool pending = false;
    if (!m_buffer && !m_script && !(m_flags & SND_FLAG_STREAMING) && m_ok)
        pending = !ReadFile();
    if (!pending) {
        for (CSoundImp* sound = m_sounds.Head(); sound;) {
            CSoundImp* next = m_sounds.Next(sound);
            if (sound->GetBuffer() || sound->IsVirtual() || sound->GetContext()) {
                sound = next;
                continue;
            }
            if ((m_flags & SND_FLAG_STREAMING) && m_ok && !sound->PrepareStream()) {
                pending = true;
            } else if (m_script) {
                sound->StartScript(m_code);
            } else if (!sound->Start()) {
                delete sound;
            }
            sound = next;
        }
    }
    if (m_filter)
        SndFilterChainReset(m_filter);
    m_held = false;
    if (!pending) {
        s_pending.Unlink(this);
        if (!m_sounds.Head() && m_retry)
            delete this;
    } else if (!m_pendingLink.IsLinked()) {
        s_pending.Link(this);
    }
}

void CSndCacheImp::DestroyWithSounds() {
    m_held = true;
    while (CSoundImp* sound = m_sounds.Head())
        delete sound;
    delete this;
}

static CSndCacheImp* Find(const char16_t* name, uint32_t flags) {
    uint32_t hash = StrHashI(name);
    TList<CSndCacheImp>* bucket = BucketOf(hash);
    for (CSndCacheImp* entry = bucket->Head(); entry; entry = bucket->Next(entry))
        if (entry->m_hash == hash && ((entry->GetFlags() ^ flags) & ENTRY_FLAGS) == 0 &&
            !StrCmpI(entry->GetName(), name))
            return entry;
    return nullptr;
}

CSndCacheImp* ISndCacheFind(const char16_t* name, uint32_t flags) {
    char16_t copy[SND_CACHE_NAME_CHARS];
    StrCopy(copy, name, SND_CACHE_NAME_CHARS);
    return Find(copy, flags);
}

static void LogNotFound(const char16_t* name) {
    char16_t label[SND_FILE_LABEL_CHARS];
    LogWriteW(LOG_TYPE_ERROR, u"Sound '%s' not found", SndFileLabel(name, label));
}

void SndCacheRequest(const char16_t* name, CSoundHandle* handle, uint32_t flags, const SoundParams* params) {
    char16_t copy[SND_CACHE_NAME_CHARS];
    StrCopy(copy, name, SND_CACHE_NAME_CHARS);
    CSndCacheImp* entry = Find(copy, flags);
    if (entry) {
        if ((flags & SND_FLAG_UNIQUE) && entry->m_sounds.Head())
            return;
    } else {
        entry = new CSndCacheImp(copy, flags);
        uint32_t error = 0;
        HFile file = FileOpenPath(copy, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, &error);
        if (!file) {
            LogNotFound(copy);
            entry->MarkBad();
        }
        entry->SetFile(file);
        s_pending.Link(entry);
    }
    new CSoundImp(entry, handle, flags, params);
    entry->Process();
}

void SndCacheSetBudget() {
    SysMemoryStatus memory;
    SysGetMemoryStatus(&memory);
    if (memory.totalPhysMb < 272 || SndGetDeviceOption() == SND_DEVICE_OPENAL)
        s_budget = 0x1000000;
    else if (memory.totalPhysMb < 400)
        s_budget = 0x2000000;
    else
        s_budget = 0x4000000;
}

void ISndCacheSetBudget(uint32_t bytes) {
    s_budget = bytes;
}

uint32_t SndCacheGetBudget() {
    return s_budget;
}

void SndCacheProcessPending() {
    for (CSndCacheImp* entry = s_pending.Head(); entry;) {
        CSndCacheImp* next = s_pending.Next(entry);
        entry->Process();
        entry = next;
    }
}

void SndCacheEvict() {
    while (s_cacheBytes >= s_budget)
        if (CSndCacheImp* oldest = s_lru.Head())
            delete oldest;
        else
            break;
}

static void ForEachEntry(void (*fn)(CSndCacheImp* entry, unsigned arg), unsigned arg) {
    for (Bucket& bucket : s_buckets)
        for (CSndCacheImp* entry = bucket.list.Head(); entry;) {
            CSndCacheImp* next = bucket.list.Next(entry);
            fn(entry, arg);
            entry = next;
        }
}

void SndCacheOnTypeVolume(unsigned type) {
    ForEachEntry(
        [](CSndCacheImp* entry, unsigned type) {
            for (CSoundImp* sound = entry->m_sounds.Head(); sound; sound = entry->m_sounds.Next(sound))
                sound->OnTypeVolume(type);
        },
        type);
}

static void DestroyEntry(CSndCacheImp* entry, unsigned keepScripts) {
    if (!keepScripts || !entry->HasScript())
        entry->DestroyWithSounds();
}

void SndCacheDropSounds() {
    ForEachEntry(DestroyEntry, 1);
}

void SndCacheShutdown() {
    ForEachEntry(DestroyEntry, 0);
    ASSERT(!s_pending.Head());
    ASSERT(!s_lru.Head());
}

uint32_t SndCacheGetBytes() {
    return s_cacheBytes;
}

unsigned SndCacheGetEntryCount() {
    return s_entries;
}
