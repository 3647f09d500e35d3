#include "Engine/Sound/SndDecode.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtCond.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Sound/Artistry/SndArtistry.h"
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndMain.h"

#include <atomic>

// Stops with text itself as the assertion's expression.
#define SND_DECODE_CHECK(expr, text) ((expr) ? (void)0 : AssertFail((text), ASSERT_FILE, __LINE__))

namespace {

constexpr uint32_t ACCESS_KEY = HandleKey("sdec");
constexpr uint32_t INTERVAL_BUFFER_MS = 1;
constexpr uint32_t INTERVAL_FADE_MS = 50;
constexpr uint32_t INTERVAL_STREAM_MS = 166;
constexpr uint32_t PLUGIN_RING_MS = 4000;
// The PCM of a whole decode is reserved at 16 x its compressed size, up to this; beyond it
// the buffer grows as frames come.
constexpr uint32_t PCM_RESERVE_MAX = 16u << 20;

class CDecodeTask;

// The handle's object; either side may go first.
class CDecodeTaskRef : public CRefObject {
public:
    ~CDecodeTaskRef() override;
    CDecodeTask* m_task = nullptr;
};

class CDecodeTask {
public:
    CDecodeTask(CDecodeTaskRef* ref, uint32_t flags, SndFilter* filter);
    virtual ~CDecodeTask();
    // Nonzero: keep queued.
    virtual int Run() = 0;
    virtual uint32_t GetInterval() = 0;

    // Whether the owner still wants the task run: its handle open and no done callback.
    bool IsWanted() const {
        return m_ref.load(std::memory_order_acquire) && !m_doneFn.load(std::memory_order_acquire);
    }
    // The result (sound, bytes, format) is final; the owner may read it once m_ready is seen.
    void Publish() { m_ready.store(1, std::memory_order_release); }

    TLink m_link;
    std::atomic<CDecodeTaskRef*> m_ref;
    uint32_t m_flags;
    SndSound* m_sound = nullptr;
    std::atomic<int> m_ready{0};
    uint32_t m_bytes = 0;
    WaveFormat m_format = {};
    SndFilter* m_filter;
    std::atomic<SndDecodeDoneFn> m_doneFn{nullptr};
    void* m_doneParam = nullptr;
};

// Marks the pump's place in the run list.
class CDecodeMarker final : public CDecodeTask {
public:
    CDecodeMarker() : CDecodeTask(nullptr, 0, nullptr) {}
    int Run() override { return 0; }
    uint32_t GetInterval() override { return IO_INFINITE; }
};

CCritSect s_queueLock;
TList<CDecodeTask> s_runList(&CDecodeTask::m_link);
TList<CDecodeTask> s_finishedList(&CDecodeTask::m_link);
// The wake event: auto-reset.
pthread_mutex_t s_wakeMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_wakeCond;
bool s_wakeCondReady;
bool s_wakeSet;
ThreadHandle* s_decodeThread;
std::atomic<bool> s_running;
uint32_t s_lastReap;
std::atomic<uint32_t> s_activeDecodes;

CDecodeTaskRef::~CDecodeTaskRef() {
    if (m_task)
        m_task->m_ref.store(nullptr, std::memory_order_release);
}

CDecodeTask::CDecodeTask(CDecodeTaskRef* ref, uint32_t flags, SndFilter* filter)
    : m_ref(ref), m_flags(flags), m_filter(filter) {
    if (ref)
        ref->m_task = this;
    SndFilterChainAddRef(filter);
}

CDecodeTask::~CDecodeTask() {
    SndFilterChainRelease(m_filter);
    if (m_sound)
        SndGetDevice()->ReleaseSound(m_sound);
    if (CDecodeTaskRef* ref = m_ref.exchange(nullptr))
        ref->m_task = nullptr;
    SndDecodeDoneFn fn = m_doneFn.load(std::memory_order_acquire);
    if (s_running && fn)
        fn(m_doneParam);
    m_link.Unlink();
}

void WakeSignal() {
    pthread_mutex_lock(&s_wakeMutex);
    if (!s_wakeCondReady) {
        NtCondInit(&s_wakeCond);
        s_wakeCondReady = true;
    }
    s_wakeSet = true;
    pthread_cond_signal(&s_wakeCond);
    pthread_mutex_unlock(&s_wakeMutex);
}

void WakeWait(uint32_t ms) {
    pthread_mutex_lock(&s_wakeMutex);
    if (!s_wakeCondReady) {
        NtCondInit(&s_wakeCond);
        s_wakeCondReady = true;
    }
    NtCondWait(&s_wakeCond, &s_wakeMutex, &s_wakeSet, ms);
    s_wakeSet = false;
    pthread_mutex_unlock(&s_wakeMutex);
}

void Post(CDecodeTask* task) {
    SND_DECODE_CHECK(task, "node != existingNode");
    {
        CCritSectLock lock(&s_queueLock);
        s_runList.Link(task);
    }
    WakeSignal();
}

class CDecodeFadeOut final : public CDecodeTask {
public:
    CDecodeFadeOut(SndSound* sound, uint32_t ms, int32_t offset)
        : CDecodeTask(nullptr, 0, nullptr), m_duration(ms), m_start(ExeTimeGetMs()), m_offset(offset) {
        m_sound = SndGetDevice()->AddRefSound(sound);
    }
    int Run() override {
        // A fade of no length is over at once.
        float x = m_duration ? 1.0f - (float)(ExeTimeGetMs() - m_start) / (float)m_duration : 0.0f;
        if (!(x > 0.0f))
            x = 0.0f;
        if (x > 1.0f)
            x = 1.0f;
        SndGetDevice()->SetVolume(m_sound, SndVolumeToDb(x) + m_offset);
        return x != 0.0f;
    }
    uint32_t GetInterval() override { return INTERVAL_FADE_MS; }

private:
    uint32_t m_duration;
    uint32_t m_start;
    int32_t m_offset;
};

// Decodes a whole file into one PCM buffer, a few frames per run, then makes the sound.
class CDecodeBuffer : public CDecodeTask {
public:
    CDecodeBuffer(CDecodeTaskRef* ref, uint32_t flags, SndFilter* filter) : CDecodeTask(ref, flags, filter) {
        s_activeDecodes.fetch_add(1);
    }
    ~CDecodeBuffer() override {
        MemFree(m_pcm);
        s_activeDecodes.fetch_sub(1);
    }
    int Run() override {
        unsigned steps = SndGetDecodeSteps();
        if (!steps)
            return 1;
        for (unsigned i = 0; i < steps; ++i) {
            if (!DecodeStep()) {
                m_bytes = m_pcmCount;
                if (m_bytes) {
                    m_sound = SndGetDevice()->CreateSound(m_flags, &m_format, m_bytes, m_pcm);
                    if (m_filter)
                        m_filter->Process(m_pcm, m_bytes);
                }
                Publish();
                return 0;
            }
        }
        return 1;
    }
    uint32_t GetInterval() override { return INTERVAL_BUFFER_MS; }
    virtual int DecodeStep() = 0;

protected:
    void Reserve(size_t bytes) {
        if (bytes <= m_pcmCapacity)
            return;
        ASSERT(bytes < MAX_ALLOC);
        m_pcm = (uint8_t*)MEM_REALLOC(m_pcm, bytes, 0);
        m_pcmCapacity = (uint32_t)bytes;
    }
    // Room for bytes more at the end, growing by half again at least.
    uint8_t* Grow(uint32_t bytes) {
        size_t need = (size_t)m_pcmCount + bytes;
        if (need > m_pcmCapacity) {
            size_t grown = (size_t)m_pcmCapacity + m_pcmCapacity / 2;
            Reserve(need > grown ? need : grown < MAX_ALLOC ? grown : need);
        }
        uint8_t* at = m_pcm + m_pcmCount;
        m_pcmCount += bytes;
        return at;
    }

    uint8_t* m_pcm = nullptr;
    uint32_t m_pcmCount = 0;
    uint32_t m_pcmCapacity = 0;
};

int32_t ReadI32(const uint8_t* p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

bool HasAmpHeader(const uint8_t* data, uint32_t bytes) {
    return bytes >= SND_AMP_HEADER_BYTES && data[0] == 'A' && data[1] == 'M' && data[2] == 'P';
}

class CDecodeBufferMp3 final : public CDecodeBuffer {
public:
    CDecodeBufferMp3(CDecodeTaskRef* ref, uint32_t flags, const void* data, uint32_t bytes, HFile file,
                     SndFilter* filter)
        : CDecodeBuffer(ref, flags, filter), m_file(file ? HandleDuplicate(file) : nullptr) {
        m_opened = Mp3Open(&m_mp, data, bytes, &m_format) != 0;
        uint64_t reserve = (uint64_t)bytes * 16;
        Reserve(reserve < PCM_RESERVE_MAX ? (size_t)reserve : PCM_RESERVE_MAX);
        m_source = (const uint8_t*)data;
        m_sourceBytes = bytes;
        if (HasAmpHeader(m_source, bytes)) {
            // Trims count sample frames; a negative one drops nothing.
            int32_t start = ReadI32(m_source + 3);
            int32_t end = ReadI32(m_source + 7);
            m_trimStart = start > 0 ? (uint32_t)start : 0;
            m_trimEnd = end > 0 ? (uint32_t)end : 0;
            m_source += SND_AMP_HEADER_BYTES;
            m_sourceBytes -= SND_AMP_HEADER_BYTES;
        }
        if (m_filter)
            m_filter->SetFormat(&m_format, m_sourceBytes);
    }
    ~CDecodeBufferMp3() override { HandleCloseOptional(m_file); }

    int DecodeStep() override {
        if (!m_opened)
            return 0;
        uint8_t* dst = Grow(MP3_PCM_BYTES);
        uint32_t left = MP3_PCM_BYTES;
        int result = Mp3Decode(&m_mp, &dst, &left);
        m_pcmCount -= left;
        if (result > 0)
            return 1;
        Trim();
        return 0;
    }

private:
    void Trim() {
        uint64_t start = (uint64_t)m_trimStart * m_format.blockAlign;
        uint64_t end = (uint64_t)m_trimEnd * m_format.blockAlign;
        if (!start && !end)
            return;
        // Trims past the data leave nothing to play.
        if (start + end >= m_pcmCount) {
            m_pcmCount = 0;
            return;
        }
        uint32_t keep = m_pcmCount - (uint32_t)(start + end);
        memmove(m_pcm, m_pcm + start, keep);
        m_pcmCount = keep;
    }

    Mp3Stream m_mp;
    bool m_opened;
    uint32_t m_trimStart = 0;
    uint32_t m_trimEnd = 0;
    const uint8_t* m_source;
    uint32_t m_sourceBytes;
    HFile m_file;
};

// Keeps a device ring buffer filled ahead of its play cursor.
class CDecodeStream : public CDecodeTask {
public:
    using CDecodeTask::CDecodeTask;
    int Run() override {
        int ok;
        if (!m_sound) {
            ok = Open();
            Publish();
        } else {
            ok = Refill();
        }
        return ok && IsWanted();
    }
    uint32_t GetInterval() override { return INTERVAL_STREAM_MS; }
    virtual int Open() = 0;
    // Fills dest; written is what counts as written (the whole span, silence included).
    // Zero: the data is over.
    virtual int Read(uint8_t* dest, uint32_t bytes, uint32_t* written) = 0;
    virtual void OnEnd() {}

protected:
    int StartBuffer() {
        CSoundDevice* device = SndGetDevice();
        if (!m_bytes || !m_chunk || m_chunk > m_bytes)
            return 0;
        m_sound = device->CreateSound(m_flags, &m_format, m_bytes, nullptr);
        if (!m_sound)
            return 0;
        if (m_filter)
            m_filter->SetFormat(&m_format, m_bytes);
        void* span = nullptr;
        uint32_t spanBytes = 0;
        if (!device->LockSound(m_sound, 0, m_bytes, &span, &spanBytes, nullptr, nullptr)) {
            device->ReleaseSound(m_sound);
            m_sound = nullptr;
            return 0;
        }
        uint32_t written = 0;
        Read((uint8_t*)span, spanBytes, &written);
        if (m_filter)
            m_filter->Process(span, written);
        MemZero((uint8_t*)span + written, spanBytes - written);
        device->UnlockSound(m_sound, span, spanBytes, nullptr, 0, written);
        return 1;
    }

    int Refill() {
        CSoundDevice* device = SndGetDevice();
        if (!m_sound)
            return 0;
        uint32_t play = 0;
        if (!device->GetPlayPosition(m_sound, &play))
            return 1;
        uint32_t free = play - m_writeOffset + (play < m_writeOffset ? m_bytes : 0);
        if (free <= m_chunk + SND_STREAM_GUARD_BYTES)
            return 1;
        uint32_t n = (free - SND_STREAM_GUARD_BYTES) / m_chunk * m_chunk;
        if (!n || n > m_bytes)
            return 1;
        void* span1 = nullptr;
        void* span2 = nullptr;
        uint32_t bytes1 = 0;
        uint32_t bytes2 = 0;
        if (!device->LockSound(m_sound, m_writeOffset, n, &span1, &bytes1, &span2, &bytes2))
            return 0;
        uint32_t written1 = 0;
        uint32_t written2 = 0;
        int more = Read((uint8_t*)span1, bytes1, &written1);
        if (m_filter)
            m_filter->Process(span1, written1);
        if (span2 && bytes2 && more) {
            more = Read((uint8_t*)span2, bytes2, &written2);
            if (m_filter)
                m_filter->Process(span2, written2);
        }
        device->UnlockSound(m_sound, span1, bytes1, span2, bytes2, written1 + written2);
        if (!more && (uint64_t)m_writeOffset + n >= m_bytes) {
            device->EndLoop(m_sound);
            OnEnd();
            return 0;
        }
        m_writeOffset = (uint32_t)(((uint64_t)m_writeOffset + written1 + written2) % m_bytes);
        return 1;
    }

    uint32_t m_writeOffset = 0;
    uint32_t m_chunk = 0;
};

class CDecodeStreamMp3 final : public CDecodeStream {
public:
    CDecodeStreamMp3(CDecodeTaskRef* ref, uint32_t flags, const void* data, uint32_t bytes, HFile file,
                     SndFilter* filter)
        : CDecodeStream(ref, flags, filter), m_source((const uint8_t*)data), m_sourceBytes(bytes),
          m_file(file ? HandleDuplicate(file) : nullptr) {}
    ~CDecodeStreamMp3() override { HandleCloseOptional(m_file); }

    int Open() override {
        if (!Mp3Open(&m_mp, m_source, m_sourceBytes, &m_format))
            return 0;
        m_flags |= SND_FLAG_STREAMING;
        m_chunk = (uint32_t)Mp3FrameBytes(m_format.samplesPerSec, m_format.channels, m_format.bitsPerSample / 8);
        m_bytes = SND_STREAM_RING_FRAMES * m_chunk;
        return StartBuffer();
    }

    int Read(uint8_t* dest, uint32_t bytes, uint32_t* written) override {
        ASSERT(dest);
        *written = bytes;
        uint8_t* dst = dest;
        uint32_t left = bytes;
        bool loops = (m_flags & (SND_FLAG_LOOPING | SND_FLAG_LOOP_SCRIPT)) != 0;
        while (left) {
            int result = Mp3Decode(&m_mp, &dst, &left);
            if (result > 0) {
                m_decodedSinceOpen = true;
                continue;
            }
            // Looping starts over at the data's start; data that gave no PCM since the last
            // start would start over for ever.
            if (result == 0 && loops && m_decodedSinceOpen) {
                Mp3Open(&m_mp, m_source, m_sourceBytes, nullptr);
                m_decodedSinceOpen = false;
                continue;
            }
            MemZero(dst, left);
            return 0;
        }
        return 1;
    }

private:
    Mp3Stream m_mp;
    const uint8_t* m_source;
    uint32_t m_sourceBytes;
    HFile m_file;
    bool m_decodedSinceOpen = false;
};

class CDecodeStreamPlugin final : public CDecodeStream {
public:
    CDecodeStreamPlugin(CDecodeTaskRef* ref, uint32_t context)
        : CDecodeStream(ref, SND_FLAG_STREAMING, nullptr), m_context(context) {}
    ~CDecodeStreamPlugin() override { ArtistryStopStream(m_context); }

    int Open() override {
        if (!ArtistryGetStreamFormat(m_context, &m_format) || !m_format.blockAlign)
            return 0;
        uint32_t align = m_format.blockAlign;
        uint64_t ring = (uint64_t)m_format.avgBytesPerSec * PLUGIN_RING_MS / 1000;
        if (ring > MAX_ALLOC / 2)
            return 0;
        m_bytes = (uint32_t)ring / align * align;
        m_chunk = m_bytes / 100 / align * align;
        return StartBuffer();
    }

    int Read(uint8_t* dest, uint32_t bytes, uint32_t* written) override {
        ASSERT(dest);
        uint32_t got = ArtistryRead(m_context, dest, bytes);
        if (got) {
            *written = got;
            return 1;
        }
        MemZero(dest, bytes);
        *written = bytes;
        return 0;
    }

private:
    uint32_t m_context;
};

HDecodeTask MakeHandle(CDecodeTaskRef** ref) {
    *ref = new CDecodeTaskRef();
    return HandleCreate(*ref, "HDecodeTask", ACCESS_KEY);
}

// One pass over the run list; the next time-out.
uint32_t Pump() {
    CDecodeMarker marker;
    CCritSectLock lock(&s_queueLock);
    s_runList.Link(&marker, LIST_LINK_AFTER, nullptr);
    uint32_t timeout = IO_INFINITE;
    while (CDecodeTask* task = s_runList.Next(&marker)) {
        s_queueLock.Leave();
        int keep = task->Run();
        s_queueLock.Enter();
        if (keep) {
            uint32_t interval = task->GetInterval();
            timeout = interval < timeout ? interval : timeout;
            s_runList.Link(task, LIST_LINK_BEFORE, &marker);
        } else {
            s_finishedList.Link(task);
        }
    }
    s_runList.Unlink(&marker);
    return timeout;
}

unsigned DecodeThreadProc(ThreadRec*) {
    // No COM here. The thread keeps the default priority: a normal user cannot raise a
    // thread's priority on Linux.
    uint32_t timeout = IO_INFINITE;
    for (;;) {
        WakeWait(timeout);
        timeout = Pump();
        if (!s_running || SndGetDevice()->IsLost())
            break;
    }
    return 0;
}

void DeleteAll(TList<CDecodeTask>* list) {
    for (;;) {
        CDecodeTask* task;
        {
            CCritSectLock lock(&s_queueLock);
            task = list->Head();
            if (!task)
                return;
            list->Unlink(task);
        }
        delete task;
    }
}

}  // namespace

int SndThreadInitialize() {
    Mp3Startup();
    ArtistryLoad();
    s_running = true;
    ASSERT(!s_decodeThread);
    s_decodeThread = ThreadCreate(DecodeThreadProc, nullptr, u"DsDecodeThread");
    return 1;
}

void ISndThreadStartManual() {
    Mp3Startup();
    ArtistryLoad();
    s_running = true;
}

void SndThreadShutdown() {
    s_running = false;
    if (s_decodeThread) {
        WakeSignal();
        ThreadWait(s_decodeThread, IO_INFINITE);
        ThreadClose(s_decodeThread);
        s_decodeThread = nullptr;
    }
    DeleteAll(&s_runList);
    DeleteAll(&s_finishedList);
    ArtistryUnload();
}

uint32_t ISndThreadPump() {
    return Pump();
}

static unsigned CountOf(TList<CDecodeTask>* list) {
    CCritSectLock lock(&s_queueLock);
    unsigned n = 0;
    for (CDecodeTask* task = list->Head(); task; task = list->Next(task))
        ++n;
    return n;
}

unsigned ISndThreadQueued() {
    return CountOf(&s_runList);
}

unsigned ISndThreadFinished() {
    return CountOf(&s_finishedList);
}

void SndThreadReap() {
    uint32_t now = ExeTimeGetMs();
    if (now - s_lastReap < SND_REAP_INTERVAL_MS)
        return;
    s_lastReap = now;
    TList<CDecodeTask> reaped(&CDecodeTask::m_link);
    {
        CCritSectLock lock(&s_queueLock);
        while (CDecodeTask* task = s_finishedList.Head()) {
            if (!task->m_ref.load(std::memory_order_acquire) || task->m_doneFn.load(std::memory_order_acquire)) {
                reaped.Link(task);
                continue;
            }
            // The first one its owner still holds goes to the back; the next pass goes on.
            s_finishedList.Link(task);
            break;
        }
    }
    while (CDecodeTask* task = reaped.Head()) {
        reaped.Unlink(task);
        delete task;
    }
}

int SndDecodeWantsStream(const void* data, uint32_t bytes, uint32_t flags) {
    if (bytes <= SND_DECODE_WHOLE_MAX_BYTES)
        return 0;
    const uint8_t* p = (const uint8_t*)data;
    if (HasAmpHeader(p, bytes) && (ReadI32(p + 3) || ReadI32(p + 7)))
        return (flags & (SND_FLAG_LOOPING | SND_FLAG_LOOP_SCRIPT)) ? 0 : 1;
    return 1;
}

HDecodeTask SndDecodeCreate(HFile file, const void* data, uint32_t bytes, uint32_t flags, SndFilter* filter) {
    SND_DECODE_CHECK(data, "fileDataPtr");
    CDecodeTaskRef* ref;
    HDecodeTask handle = MakeHandle(&ref);
    CDecodeTask* task;
    if (flags & SND_FLAG_STREAMING)
        task = new CDecodeStreamMp3(ref, flags, data, bytes, file, filter);
    else
        task = new CDecodeBufferMp3(ref, flags, data, bytes, file, filter);
    Post(task);
    return handle;
}

HDecodeTask SndDecodeCreatePlugin(uint32_t stream) {
    SND_DECODE_CHECK(stream, "m_context");
    CDecodeTaskRef* ref;
    HDecodeTask handle = MakeHandle(&ref);
    Post(new CDecodeStreamPlugin(ref, stream));
    return handle;
}

int SndDecodeGetResult(HDecodeTask* handle, SndSound** sound, uint32_t* bytes, WaveFormat* format) {
    CDecodeTaskRef* ref = static_cast<CDecodeTaskRef*>(HandleGetObject(*handle, ACCESS_KEY));
    SND_DECODE_CHECK(ref, "handle");
    *sound = nullptr;
    *bytes = 0;
    CDecodeTask* task = ref->m_task;
    if (!task) {
        HandleClose(*handle);
        *handle = nullptr;
        return 1;
    }
    int ready = task->m_ready.load(std::memory_order_acquire);
    if (!ready)
        return 0;
    if (task->m_sound) {
        *sound = SndGetDevice()->AddRefSound(task->m_sound);
        *bytes = task->m_bytes;
        SND_DECODE_CHECK(format, "wfx");
        *format = task->m_format;
    }
    if (!((task->m_flags & SND_FLAG_STREAMING) && task->m_sound)) {
        HandleClose(*handle);
        *handle = nullptr;
    }
    return ready;
}

void SndDecodeFadeOut(SndSound* sound, uint32_t ms, int32_t offset) {
    SND_DECODE_CHECK(sound, "buffer");
    Post(new CDecodeFadeOut(sound, ms, offset));
}

void* SndDecodeSetDoneCallback(HDecodeTask handle, SndDecodeDoneFn fn, void* param) {
    CDecodeTaskRef* ref = static_cast<CDecodeTaskRef*>(HandleGetObject(handle, ACCESS_KEY));
    SND_DECODE_CHECK(ref, "handle");
    if (CDecodeTask* task = ref->m_task) {
        task->m_doneParam = param;
        task->m_doneFn.store(fn, std::memory_order_release);
        return param;
    }
    return fn ? fn(param) : nullptr;
}

uint32_t SndDecodeGetActiveCount() {
    return s_activeDecodes.load(std::memory_order_relaxed);
}
