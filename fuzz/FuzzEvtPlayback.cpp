// Playback of event recordings: a record file of this build with any body is loaded by the
// playback source, its records go through the replay queue to the handlers of every event,
// and the playback ends on its own, each handler seeing the payload it was given, within two
// driver passes per record and a few more. The context is not interactive, so that its end
// does not end the program as the playback of the program's own does.
// Input: the record file's body; the harness writes the header of this build before it (a
// file of another build or none stops the program by design), and raises every signal the
// body waits for beforehand, as the recording run did.

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtFile.h"
#include "Engine/Event/EvtRec.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static const std::string& FilePath() {
    static const std::string s_path = [] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && dir[0] ? dir : "/tmp") + "/FuzzEvtPlayback." + std::to_string(getpid());
    }();
    return s_path;
}

constexpr uint32_t FUZZ_SIGNALS = 4096;

static volatile uint8_t s_sink;

// Reads every byte it is handed, so that a payload shorter than its header says is seen.
static void OnEvent(const EventHeader* header, const void* data) {
    Check(header->id < EVENTS);
    const uint8_t* bytes = (const uint8_t*)data;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < header->bytes; ++i)
        sum += bytes[i];
    s_sink = sum;
    if (header->id == EVENT_MESSAGE) {
        EventMessage message;
        if (EventMessageGet(data, header->bytes, &message)) {
            for (uint32_t i = 0; i < message.bytes; ++i)
                sum += ((const uint8_t*)message.data)[i];
            s_sink = sum;
        }
    }
}

static void OnCreate(const EventHeader*, const void*) {
    // Timers call their own handlers.
    for (unsigned id = 0; id < EVENTS; ++id)
        if (id != EVENT_CREATE && id != EVENT_TIMER)
            EventSetHandler(id, OnEvent, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    FILE* file = fopen(FilePath().c_str(), "wb");
    Check(file);
    uint32_t build = RtlGetBuildId();
    uint8_t header[EVT_REC_HEADER_BYTES] = {'r', 't', 'v', 'e', (uint8_t)build, (uint8_t)(build >> 8),
                                            (uint8_t)(build >> 16), (uint8_t)(build >> 24)};
    Check(fwrite(header, 1, sizeof(header), file) == sizeof(header));
    Check(fwrite(data, 1, size, file) == size && fclose(file) == 0);

    // The records as the parser reads them, for the signals they wait for and the pump bound.
    std::vector<uint32_t> signals;
    unsigned records = 0;
    const uint8_t* cursor = data;
    EvtRecEvent event;
    while (EvtRecParseNext(&cursor, data + size, &event) == EVT_REC_PARSE_OK) {
        ++records;
        if (event.id == EVENT_SIGNAL)
            signals.push_back(EventGetU32(event.data, 0));
    }
    // The program raises signals of its own numbers: a recording of others would wait forever.
    for (uint32_t signal : signals)
        if (signal >= FUZZ_SIGNALS)
            return 0;

    char16_t path[1024];
    StrUtf8ToUtf16(path, 1024, FilePath().c_str());
    EventContextParams params = {};
    params.flags = EVENT_CONTEXT_FLAG_PLAYBACK | EVENT_CONTEXT_FLAG_QUIT_AT_END;
    params.createHandler = OnCreate;
    params.source = EvtFileCreate(path);
    EventContext* context = EventContextCreate(&params);
    Check(context);
    remove(FilePath().c_str());  // read whole when the source was attached
    for (uint32_t signal : signals)
        EventSignal(context, signal);

    // A context with nothing queued looks again at the longest wait: the clock is moved on
    // rather than waited for.
    unsigned pumps = 0;
    for (;;) {
        unsigned sleep = EventRunContexts(TimeGetSystemMs(), 1);
        if (sleep == IO_INFINITE)
            break;
        if (sleep)
            ExeTimeTestSetMs(TimeGetSystemMs() + EVENT_LONGEST_WAIT_MS);
        Check(++pumps <= 2 * records + 8);
    }
    return 0;
}
