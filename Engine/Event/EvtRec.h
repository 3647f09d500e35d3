#pragma once
// Recording events: the record buffer a context appends its events to, the record-file
// format, and the interfaces of playback sources and stream recorders.
//
// Record file: "rtve", u32 build id, then records back to back: u8 id (bit 7 set when the
// event was live), a u16 byte count when the id's size is variable, the payload.

#include "Base/Rtl/List.h"

#include <stdint.h>

struct EventContext;

constexpr uint8_t HDR_ID_FLAG_SOURCE = 0x80;
constexpr unsigned EVT_REC_HEADER_BYTES = 8;
constexpr uint32_t EVT_REC_FILE_LIMIT = 0x500000;
constexpr uint32_t EVT_REC_UNLIMITED = 0xFFFFFFFF;
constexpr unsigned EVT_REC_CHUNK_BYTES = 8192;

enum : uint32_t {
    EVT_REC_FLAG_HEADER_WRITTEN = 1,  // to the stream
};

// Objects that feed a playback context's replay queue. Supply posts what is pending and
// answers false when it has nothing more; the pump then deletes the source.
class CEvtSource {
public:
    virtual ~CEvtSource() = default;
    virtual void Attach(EventContext* context) = 0;
    virtual bool Supply(unsigned pendingBytes) = 0;
};

// Objects that receive a context's recorded stream after each pump.
class CEvtStream {
public:
    virtual ~CEvtStream() = default;
    virtual void Attach(EventContext* context) = 0;
    virtual void Write(unsigned bytes, const void* data) = 0;
};

struct EvtRecChunk {
    TLink link;
    uint32_t used;
    uint32_t capacity;
    // capacity bytes follow
};

struct EvtRecBuffer {
    uint32_t flags = 0;
    uint32_t used = 0;
    uint32_t limit = EVT_REC_UNLIMITED;
    TList<EvtRecChunk> chunks{&EvtRecChunk::link};
};

struct EvtRecEvent {
    unsigned id;
    unsigned bytes;
    bool live;
    const uint8_t* data;
};

// The payload size of id, or -1 when it is carried with each event.
int EvtRecGetSize(unsigned id);

// False when the buffer's limit would be passed; the caller then stops recording.
bool EvtRecAppend(EvtRecBuffer* buffer, unsigned id, unsigned bytes, const void* data, bool live);
// Created for its owner alone (0600; a planted link or another's file is refused). Uses
// system calls only, so the crash report may call it.
bool EvtRecWriteFile(EvtRecBuffer* buffer, const char16_t* filename);
// The header once, then every recorded byte; the buffer is emptied.
void EvtRecFlush(EvtRecBuffer* buffer, CEvtStream* stream);
void EvtRecFree(EvtRecBuffer* buffer);

// Recording and playback are asked for by the environment and are off otherwise: start-up
// gives the application context the record file, or makes a playback context instead.
// A playback request wins over a record request.
constexpr const char* EVT_REC_ENV_RECORD = "TN_EVENT_RECORD";
constexpr const char* EVT_REC_ENV_PLAYBACK = "TN_EVENT_PLAYBACK";
enum : unsigned {
    EVT_REC_REQUEST_NONE,
    EVT_REC_REQUEST_RECORD,
    EVT_REC_REQUEST_PLAYBACK,
};
// file receives the named file (system path in the program's form) or is emptied.
unsigned EvtRecGetRequest(char16_t* file, unsigned chars);

enum : unsigned {
    EVT_REC_PARSE_OK,
    EVT_REC_PARSE_END,      // nothing left, or the next record is not complete yet
    EVT_REC_PARSE_INVALID,  // an id past the table; logged
};
// On success advances the cursor past the record.
unsigned EvtRecParseNext(const uint8_t** cursor, const uint8_t* end, EvtRecEvent* event);

enum : unsigned {
    EVT_REC_HEADER_OK,
    EVT_REC_HEADER_INVALID,
    EVT_REC_HEADER_OTHER_BUILD,  // *buildId tells which
};
unsigned EvtRecCheckHeader(const uint8_t* cursor, const uint8_t* end, uint32_t* buildId);
