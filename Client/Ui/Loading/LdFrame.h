#pragma once
// The loading screen (child 0 of "Game"): while a map is being entered it shows a picture
// chosen for the map (or a still rendered from the map being left), the map's name, the
// download's progress bar with its line of text, the count of files still to fetch and, once
// known, the game server's address. The "Game" frame tells it to fade (LD_FRAME_MSG_FADE_OUT)
// when the map is ready and destroys it with its other children. Only one exists at a time.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

struct DownloadProgress;
struct NetAddr;

// Fade out over 1.5 seconds; the frame stays (it takes no mouse input) until its parent goes.
constexpr uint32_t LD_FRAME_MSG_FADE_OUT = 85;

// The create param: the loading information's three words.
struct LdFrameInfo {
    uint32_t mapId;       // row of the map table; from the server
    uint32_t snapshot;    // non-zero: show a still of the map currently loaded
    uint32_t trackFlag;   // the download tracking's optional flag
};

enum : uint32_t {
    LD_FRAME_CHILD_BAND = 0,
    LD_FRAME_CHILD_SERVER = 1,
    LD_FRAME_CHILD_PROGRESS = 2,
    LD_FRAME_CHILD_MAP_NAME = 3,
    LD_FRAME_CHILD_PROGRESS_TEXT = 4,
    LD_FRAME_CHILD_FILES_TEXT = 5,
    LD_FRAME_CHILD_PICTURE = 6,
    LD_FRAME_CHILD_BACKDROP = 8,
};

// The map the screen is for, 855, never takes a snapshot.
constexpr uint32_t LD_FRAME_NO_SNAPSHOT_MAP = 855;
constexpr unsigned LD_FRAME_PICTURES = 27;

uint32_t LdFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The words of the shown loading screen; false when none is up.
bool LdFrameGetInfo(LdFrameInfo* info);
uint32_t LdFrameGetFrame();

// Where the screen learns the game server's address: the mission client's connection record,
// registered by whoever owns it. False while unknown.
typedef bool (*LdFrameAddressSource)(NetAddr* addr);
void LdFrameSetAddressSource(LdFrameAddressSource source);

// Where the per-frame tick reads the download's figures: DownloadGetProgress unless set
// (null restores it); for tests and benchmarks that feed figures of their own.
typedef void (*LdFrameProgressSource)(DownloadProgress* out);
void LdFrameSetProgressSource(LdFrameProgressSource source);

// ---- The pieces, for the frame and its tests

// The progress line's text id and arguments for a download stage.
struct LdProgressText {
    uint32_t textId;
    unsigned argCount;
    uint32_t args[3];
};
LdProgressText LdFrameProgressText(unsigned stage, uint64_t bytes, uint32_t bytesPerSecond);
// The background picture's texture file id for a map id (out-of-range ids logged, picture 0),
// and for a loading-picture number (27 and up: picture 0).
uint32_t LdFramePictureFileId(uint32_t mapId);
uint32_t LdFramePictureForNumber(uint32_t number);
// The snapshot texture's size for a screen: each side the next power of two, at most 1024.
Coord2u LdFrameSnapshotSize(unsigned width, unsigned height);
// Whether the files text, right-aligned under a bar at x of barWidth, clears the progress
// text on its left.
bool LdFrameFilesTextFits(float x, float barWidth, float textWidth, float filesWidth);
// One progress tick with the figures and the time given: what broadcast 69 does each frame.
void ILdFrameTick(const DownloadProgress& progress, uint32_t nowMs);
