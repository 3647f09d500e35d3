#include "Base/Os/Linux/Exe/Nt/NtThread.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeWatchdog.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtCond.h"
#include "Base/Rtl/Log.h"

#include <atomic>
#include <errno.h>
#include <new>
#include <pthread.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// What the creator waits on and closes. The thread and the creator each hold a reference;
// the thread is joined by whoever waits for it, detached when closed without that.
struct ThreadHandle {
    std::atomic<int32_t> refCount;
    pthread_t thread;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool done;
    bool joined;
};

static pthread_mutex_t s_registryLock = PTHREAD_MUTEX_INITIALIZER;

// Never destroyed: threads may still run while the process exits.
static TList<ThreadRec>& Threads() {
    static TList<ThreadRec>& s_threads = *new TList<ThreadRec>(&ThreadRec::link);
    return s_threads;
}

static void ReleaseHandle(ThreadHandle* handle) {
    if (handle->refCount.fetch_sub(1) != 1)
        return;
    pthread_cond_destroy(&handle->cond);
    pthread_mutex_destroy(&handle->mutex);
    MemFree(handle);
}

static void SetSystemName(const char16_t* name) {
    // The system keeps 15 characters; the names here are ASCII.
    char narrow[16];
    unsigned i = 0;
    for (; i + 1 < sizeof(narrow) && name[i]; ++i)
        narrow[i] = name[i] < 0x80 ? (char)name[i] : '?';
    narrow[i] = 0;
    pthread_setname_np(pthread_self(), narrow);
}

static void* ThreadStart(void* param) {
    ThreadRec* thread = (ThreadRec*)param;
    ThreadHandle* handle = thread->handle;
    EdErrorThreadInit();
    pthread_mutex_lock(&s_registryLock);
    thread->systemId = (int32_t)gettid();
    pthread_mutex_unlock(&s_registryLock);
    SetSystemName(thread->name);
    IoPerfCounterAdd(IOPERF_THREADS_RUNNING, 1);
    IoPerfCounterAdd(IOPERF_THREADS_STARTED, 1);

    thread->proc(thread);

    pthread_mutex_lock(&s_registryLock);
    Threads().Unlink(thread);
    pthread_mutex_unlock(&s_registryLock);
    MemFree(thread);
    IoPerfCounterAdd(IOPERF_THREADS_RUNNING, -1);

    pthread_mutex_lock(&handle->mutex);
    handle->done = true;
    pthread_cond_broadcast(&handle->cond);
    pthread_mutex_unlock(&handle->mutex);
    ReleaseHandle(handle);
    EdErrorThreadExit();
    return nullptr;
}

ThreadHandle* ThreadCreate(ThreadProc proc, void* data, const char16_t* name) {
    ThreadHandle* handle = (ThreadHandle*)MEM_ALLOC(sizeof(ThreadHandle), 0);
    new (&handle->refCount) std::atomic<int32_t>(2);
    pthread_mutex_init(&handle->mutex, nullptr);
    NtCondInit(&handle->cond);
    handle->done = false;
    handle->joined = false;

    ThreadRec* thread = new (MEM_ALLOC(sizeof(ThreadRec), MEM_FLAG_ZERO)) ThreadRec;
    thread->proc = proc;
    thread->handle = handle;
    thread->data = data;
    for (unsigned i = 0; i + 1 < THREAD_NAME_CHARS && name && name[i]; ++i)
        thread->name[i] = name[i];

    // Registered before it runs, as a thread created suspended would be.
    pthread_mutex_lock(&s_registryLock);
    Threads().Link(thread);
    int error = pthread_create(&handle->thread, nullptr, ThreadStart, thread);
    if (error)
        Threads().Unlink(thread);
    pthread_mutex_unlock(&s_registryLock);
    if (error) {
        LogWrite(LOG_TYPE_ERROR, "%s (%u)", ASSERT_FILE, (unsigned)error);
        AssertFail("_beginthreadex", ASSERT_FILE, __LINE__);
    }
    return handle;
}

bool ThreadWait(ThreadHandle* handle, unsigned waitMs) {
    pthread_mutex_lock(&handle->mutex);
    bool done = NtCondWait(&handle->cond, &handle->mutex, &handle->done, waitMs);
    bool join = done && !handle->joined;
    handle->joined |= join;
    pthread_mutex_unlock(&handle->mutex);
    // The thread has finished its own work; joining lets it go entirely.
    if (join)
        pthread_join(handle->thread, nullptr);
    return done;
}

void ThreadClose(ThreadHandle* handle) {
    pthread_mutex_lock(&handle->mutex);
    bool detach = !handle->joined;
    handle->joined = true;
    pthread_mutex_unlock(&handle->mutex);
    if (detach)
        pthread_detach(handle->thread);
    ReleaseHandle(handle);
}

void ThreadRegistryLock() {
    pthread_mutex_lock(&s_registryLock);
}

void ThreadRegistryUnlock() {
    pthread_mutex_unlock(&s_registryLock);
}

ThreadRec* ThreadRegistryFirst() {
    return Threads().Head();
}

ThreadRec* ThreadRegistryNext(ThreadRec* thread) {
    return Threads().Next(thread);
}

void ThreadShutdown(unsigned waitMs) {
    WatchdogStop();
    for (unsigned waited = 0; IoPerfCounterGet(IOPERF_THREADS_RUNNING) && waited < waitMs; waited += 10) {
        timespec step = {0, 10 * 1000000};
        nanosleep(&step, nullptr);
    }
    ThreadRegistryLock();
    if (Threads().Head()) {
        LogWrite(LOG_TYPE_ERROR, "Deadlock on shutdown");
        EdErrorReportDeadlock();
    }
    ThreadRegistryUnlock();
}
