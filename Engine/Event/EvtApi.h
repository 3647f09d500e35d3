#pragma once
// Event contexts: where all game logic runs. A context owns a property context, its event
// handlers, a live queue that any thread may post to, a replay queue, and timers in its
// own time. The driver, an idle procedure of the worker pool, pumps whichever context is
// due, one thread per context at a time; an interactive context stays on the first worker
// that pumped it and is paced to the frame rate. Each pump advances the context's clock,
// dispatches its queued events, runs its due timers and raises one frame.

#include "Engine/Event/EvtTypes.h"

#include <stddef.h>
#include <stdint.h>

struct EventContext;
class CEvtSource;
class CEvtStream;

enum : uint32_t {
    EVENT_CONTEXT_FLAG_INTERACTIVE = 0x1,  // paced frames, bound to one worker, never woken by posts
    EVENT_CONTEXT_FLAG_PLAYBACK = 0x4,
    EVENT_CONTEXT_FLAG_QUIT_AT_END = 0x10,  // quit when the recording ends
    EVENT_CONTEXT_FLAG_TIME_SET = 0x40,
    EVENT_CONTEXT_FLAG_QUIT_SEEN = 0x80,
    EVENT_CONTEXT_FLAG_FROM_QUEUE = 0x100,  // dispatching an event taken from a queue
    EVENT_CONTEXT_FLAG_LIVE = 0x200,        // dispatching a live event
    EVENT_CONTEXT_FLAG_WAIT_REAL_TIME = 0x400,
    EVENT_CONTEXT_FLAG_PLAYBACK_END = 0x800,
    EVENT_CONTEXT_FLAG_NO_PACING = 0x1000,  // replay without real-time pacing
};

constexpr uint32_t EVENT_LONGEST_WAIT_MS = 600000;
constexpr unsigned EVENT_RECORD_NAME_CHARS = 260;

struct EventContextParams {
    uint32_t flags;
    EventHandler createHandler;  // dispatched EVENT_CREATE {createArg} during creation
    uint32_t createArg;
    uint32_t mapId;
    EventHandler timeSetHandler;
    uint32_t extraBytes;  // carried by the first EVENT_TIME_SET
    const void* extraData;
    CEvtSource* source;  // the context owns both
    CEvtStream* stream;
    const char16_t* recordFile;  // null or empty: no record file
};

// Contexts. A new context is due at once; one made while the program quits is destroyed
// at once and null is returned.
EventContext* EventContextCreate(const EventContextParams* params);
// On a thread without a property context.
EventContext* EventCreateAppContext(EventHandler timeSetHandler, uint32_t extraBytes, const void* extraData,
                                    const char16_t* recordFile);
EventContext* EventCreatePlaybackContext(EventHandler timeSetHandler, const char16_t* file);
EventContext* EventContextGetActive();
bool EventIsPlayback();
uint32_t EventContextGetFlags(const EventContext* context);
// The share of the last 2-second period the context was busy, in thousandths.
float EventContextGetLoad(const EventContext* context);

// The context's live queue: the bytes of its records waiting for a pass, and the memory of
// its blocks, now and the most so far.
struct EventQueueBytes {
    size_t pending;
    size_t blocks;
    size_t peakBlocks;
};
void EventContextGetQueueBytes(EventContext* context, EventQueueBytes* bytes);

// The frame rate of every interactive context; 0 = unpaced.
void EventSetFrameRate(unsigned fps);
void EventSetMapId(uint32_t id);
// Every context quits on its next pump; ignored on a playback context.
void EventQuit();
// Only the current context quits.
void EventContextQuit();
// Recorded where it happens; a replay waits for the same signal.
void EventSignal(EventContext* context, unsigned signal);
// Called once when an interactive context ends.
void EventSetFreeHook(void (*hook)());

// The driver, registered with the worker pool while contexts exist.
unsigned EventRunContexts(unsigned now, unsigned worker);

// Posting, from any thread. False when the context no longer accepts events or the data
// is over EVENT_MESSAGE_MAX_BYTES.
bool EventPost(EventContext* context, uintptr_t target, uint32_t messageId, const void* data, unsigned bytes);
// Record-file body into the replay queue; *bytes in: what data holds, out: what was taken.
// False when the stream holds an invalid record.
bool EventPostStream(EventContext* context, const void* data, unsigned* bytes);

// Handlers and timers of the current context.
void EventSetHandler(unsigned id, EventHandler handler, int priority);
void EventRemoveHandler(unsigned id, EventHandler handler);
void EventSetTimer(float seconds, EventHandler handler, uintptr_t param);
void EventKillTimer(EventHandler handler, uintptr_t param);

// For crash reports, on the crashing thread: when the context it pumps is interactive,
// writes that context's record file (when it has a name) and its "Game Context" text
// into text (map id, flags, time since creation); 0 bytes when it pumps none.
unsigned EventWriteCrashContext(char* text, unsigned bytes);

// For playback sources.
void IEventContextSetFlags(EventContext* context, uint32_t flags);

// Tests only: interactive contexts made from now on are pumped by this worker alone (0: by
// the first worker that pumps them), so the test's thread drives them while the pool runs.
void IEventTestSetWorker(unsigned worker);
