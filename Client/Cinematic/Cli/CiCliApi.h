#pragma once
// The cinematic client: at most one cut-scene script, in property-context slot 12. The game
// server sends the script in pieces, binds its character tokens to agents, starts it and its
// tracks, and ends or skips it. While one runs the game view calls CinematicCliUpdate every
// frame and uses the camera it gives; the map's background work and the data download pause.

#include "Base/Rtl/Array.h"

#include <stdint.h>

class CinematicScript;

// Requests.
enum : uint32_t {
    CINEMATIC_CS_SKIP = 99,
};

// Server messages.
enum : uint32_t {
    CINEMATIC_SC_SKIP = 254,
    CINEMATIC_SC_SKIP_STATE = 255,  // {first u8, second u8}
    CINEMATIC_SC_START_TRACK = 256, // {track u8}
    CINEMATIC_SC_BEGIN = 257,       // {flag u8}: a cinematic without script data
    CINEMATIC_SC_BIND = 258,        // {token u32, agent u16, name wstr[80]}
    CINEMATIC_SC_START = 259,
    CINEMATIC_SC_DATA = 260,        // {count<=1024, bytes}; count 0 ends the data
    CINEMATIC_SC_END = 261,
    CINEMATIC_SC_FIRST = 254,
    CINEMATIC_SC_COUNT = 8,
};

constexpr uint32_t CINEMATIC_AGENT_DEF = 5;
constexpr unsigned CINEMATIC_DATA_PIECE = 1024;
constexpr unsigned CINEMATIC_NAME_CHARS = 80;
// Script data beyond this is discarded with the rest of its script.
constexpr unsigned CINEMATIC_MAX_DATA = 1u << 20;

// Out flags of CinematicCliUpdate.
enum : uint32_t {
    CINEMATIC_UPDATE_ENDED = 1,
    CINEMATIC_UPDATE_LOOK_MOVING = 2,
};

struct CinematicUiSkipState {  // UI_MSG_CINEMATIC_SKIP_STATE
    uint32_t first;
    uint32_t second;
};

struct CinematicCliContext {
    uint32_t agent = 0;  // the last agent of definition 5 the agent model reported
    CinematicScript* script = nullptr;
    TArray<uint8_t> data{256};
    bool dataDiscarded = false;  // the pieces so far exceeded the cap
    bool began = false;          // the map, views and download were put into the cinematic state
};

// Start-up, once each, before the first property context and the first game connection.
void CinematicCliRegisterSlot();
void CinematicCliRegisterMessages();
const struct MsgSendDef* CinematicCliGetSendTable(unsigned* count);
const struct MsgRecvDef* CinematicCliGetRecvTable(unsigned* count);

bool CinematicCliIsRunning();
// The script must exist. elapsed in seconds; fov in radians.
void CinematicCliUpdate(float elapsed, float position[3], float lookAt[3], float* fov, uint32_t* flags);
// Request 99 while a script runs; returns 0.
int CinematicCliRequestSkip();
// Stops a running script without UI_MSG_CINEMATIC_STOPPED, empties the data and forgets the agent.
void CinematicCliReset();

// For the agent definition, the tests and the views.
CinematicCliContext* ICinematicCliGetContext();
void ICinematicCliRegisterAgentDef();
