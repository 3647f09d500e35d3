#pragma once
// The one game-server link: opened when a travel has given the server's address, the
// protocol-0 handler, the message connection over the socket, the game protocol's core
// messages, and leaving the server politely or at once. The state modules register their
// own protocol-0 tables and send through GcGameGetConnection.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Net/Msg/MsgChannel.h"

#include <stdint.h>

struct MsgConn;
struct NtSocket;

enum : unsigned {
    GC_GAME_CS_LEAVE = 8,
    GC_GAME_CS_PERFORMANCE = 9,
    GC_GAME_CS_HARDWARE_REPORT = 10,
    GC_GAME_CS_PLATFORM_REPORT = 11,
    GC_GAME_SC_LINK_RESULT = 10,
    GC_GAME_SC_DISCONNECT = 11,
    GC_GAME_SC_PERFORMANCE_ASK = 12,
    GC_GAME_SC_PING = 13,
    GC_GAME_SC_TEXT = 14,
};

// Disconnect reasons of the client's own; other values are the server's (message 11).
enum : uint32_t {
    GC_GAME_REASON_NONE = 0,
    GC_GAME_REASON_LEFT = 1,
    GC_GAME_REASON_CONNECT_FAILED = 5,
    GC_GAME_REASON_CLOSED = 7,
};

constexpr float GC_GAME_CLOSE_SECONDS = 4.0f;
constexpr unsigned GC_GAME_DEFAULT_FPS = 40;
constexpr unsigned GC_GAME_CONNECT_HEADER_BYTES = 64;

const MsgSendDef* GcGameGetSendTable(unsigned* count);
const MsgRecvDef* GcGameGetRecvTable(unsigned* count);
// Once per process; later calls find the tables there.
void GcGameRegisterProtocol();

void GcGameConnect(uint32_t transId, const NetAddr* addr, unsigned bytes, const void* connectData);
bool GcGameOnConnEvent(unsigned code, NtSocket* sock, unsigned bytes, const void* data, uintptr_t* linkSlot);
void NetGameClientDisconnect(bool immediate);

MsgConn* GcGameGetConnection();
bool GcGameIsConnecting();
uint32_t GcGameGetDisconnectReason();
// For the transactions: the reason when one is set, 0 with a message connection, else -1.
int GcGameGetErrorState();
// The handshake finished: the link carries the modules' messages from now on.
void GcGameSetLinkUp();
bool GcGameIsLinkUp();
void GcGameSendFrameRate();
