#pragma once
// The file-server connection: finds the file servers of the three data centres, keeps the
// fastest ready one as the current server, sends it the file client's requests and receives
// the files it delivers, with its own flow control, over a plain TCP stream of packets
// [u8 sequence][u8 type][u16 length][payload]. It knows nothing of tasks or the archive: it
// reports up through the procedures it is started with, always with its lock released.
//
// Settings, from the profile stored as file id 1 of the default archive, section "File":
// "ClientPort" the remembered port (6112), "Ports" the port pair tried in turn (6112, 80),
// "ConnectFailMs" how long every known server may fail before the state reads 4 (60000).
// Section "Hosts" maps host names to what is looked up instead (an address, say); once the
// section exists, names it does not list resolve to nothing.

#include "Net/FileCli/FcTypes.h"

#include <stdint.h>

struct PropContext;

// Packet types.
enum : uint8_t {
    FILESRV_MSG_NOOP = 1,
    FILESRV_MSG_SERVER_INFO = 2,
    FILESRV_MSG_REQUEST = 3,
    FILESRV_MSG_FILE_HEADER = 5,
    FILESRV_MSG_FILE_DATA = 6,
    FILESRV_MSG_ACK = 7,
    FILESRV_MSG_KEEP_ALIVE = 8,
    FILESRV_MSG_IDLE = 9,
    FILESRV_MSG_FLUSH = 15,
    FILESRV_MSG_WINDOW = 16,
};

constexpr unsigned FILESRV_HEADER_BYTES = 4;
constexpr unsigned FILESRV_MAX_PACKET = 32772;
constexpr unsigned FILESRV_IN_PLACE_PACKET = 1460;
constexpr unsigned FILESRV_OPEN_BYTES = 21;
constexpr uint32_t FILESRV_OPEN_MAGIC = 0x001000F1;
constexpr uint8_t FILESRV_FIRST_SEQUENCE = 0xF1;
constexpr unsigned FILESRV_MAX_REQUEST = 16;
constexpr uint32_t FILESRV_MAX_FILE_BYTES = 0x3F00000;
constexpr unsigned FILESRV_HOST_NAMES = 12;
constexpr unsigned FILESRV_DATA_CENTRES = 3;
constexpr uint32_t FILESRV_WINDOW_START = 0x4000;
constexpr uint32_t FILESRV_WINDOW_BACKGROUND = 0x200;
constexpr uint32_t FILESRV_WINDOW_MIN = 512;
constexpr uint32_t FILESRV_WINDOW_MAX = 32768;

struct FileSrvRequestEntry {
    uint32_t fileId;
    uint32_t deltaFileId;  // 0: the whole file
};

// Calls up, made without the connection's lock.
struct FileSrvClient {
    // (0, 0, 0) when the current server is lost.
    void (*setServer)(uint32_t programFileId, uint32_t depTableFileId, uint32_t spare);
    // data (MEM_ALLOC) passes to the callee; 0 closes the connection.
    int (*fileArrived)(uint32_t fileId, uint32_t crc, uint32_t outputBytes, uint32_t compressedBytes, void* data);
    void (*flushDone)(uint32_t fileId);
};

// nameFlags bit 0: fully qualified host names. context: the timers' property context.
void FileSrvStart(unsigned nameFlags, const FileSrvClient* client, PropContext* context);
// Waits until every connection and lookup of the module has ended.
void FileSrvStop();
EFileCliState FileSrvGetState();
// Words 0, 1 and 6 of the progress record.
void FileSrvGetFileProgress(FileCliProgress* progress);
void FileSrvRequest(unsigned count, const FileSrvRequestEntry* entries);
void FileSrvCancelAll();
void FileSrvSetActive(bool active);
// 0 full speed, 1 background.
void FileSrvSetMode(unsigned mode);
void FileSrvDropCurrent();
// The remembered port (6112 until a server on another port became current).
unsigned FileSrvGetPort();

// The receiver alone, for the fuzz target and tests, while the module is stopped: bytes from
// a server that is current and ready, arriving in reads of pieceBytes (at least 1), with the
// calls up going to client. False once the receiver closed the link.
bool IFileSrvFeed(const FileSrvClient* client, const uint8_t* data, uint32_t bytes, uint32_t pieceBytes);
