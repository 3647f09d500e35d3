#pragma once
// The Direct3D 9 performance overlay: the engine's performance graphs drawn over the frame
// at present time, one at a time, with a grid, value labels, a legend and the graph's
// toggles, switched with Tab and toggled with characters. It is made by the first enabling
// debug-mode command and lives until the device's release; graph objects are made by the
// first sample of their graph and freed with its id.

#include <stdint.h>

struct Dx9Context;
class CDx9PerfHud;

// Enabled at creation.
CDx9PerfHud* Dx9PerfHudCreate(Dx9Context* context);
void Dx9PerfHudSetEnabled(CDx9PerfHud* hud, bool enabled);
// Destroys every graph object with its textures; null is allowed.
void Dx9PerfHudDestroy(CDx9PerfHud* hud);

// DDI_CMD_SET_DEBUG_MODE and DDI_CMD_PERF_GRAPH, records as the stream holds them.
uint32_t Dx9PerfHudSetDebugMode(Dx9Context* context, const void* record);
uint32_t Dx9PerfHudSampleCommand(Dx9Context* context, const void* record);
// One value per series of the graph; nothing without an overlay or for a graph that is gone.
void Dx9PerfHudSample(Dx9Context* context, uint32_t graphId, const float* values);
// DDI_CMD_FREE_ID of a performance graph.
void Dx9PerfHudFreeGraph(Dx9Context* context, uint32_t graphId);

// Tab (backwards with Shift) and characters from the device window.
void Dx9PerfHudCycle(CDx9PerfHud* hud, bool backwards);
void Dx9PerfHudChar(CDx9PerfHud* hud, uint32_t character);

// At present and read-back, outside a scene, after the shader state's reset.
void Dx9PerfHudDraw(CDx9PerfHud* hud, Dx9Context* context);

// The labels' text: the face asked for and its cell height in pixels; label i of a label
// texture is drawn at texel row 16 i.
constexpr const char* DX9_PERF_HUD_FACE = "Verdana";
constexpr int DX9_PERF_HUD_FONT_HEIGHT = 16;
constexpr uint32_t DX9_PERF_HUD_LABEL_WIDTH = 128;

// For tests: what the overlay holds.
struct Dx9PerfHudVertex {
    float x, y, z, rhw;
    uint32_t color;
};
struct Dx9PerfHudQuadVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Dx9PerfHudVertex) == 20, "line vertex");
static_assert(sizeof(Dx9PerfHudQuadVertex) == 28, "label vertex");

class IDirect3DTexture9;
enum Dx9PerfHudLabelSet : uint32_t {
    DX9_PERF_HUD_TITLES,
    DX9_PERF_HUD_VALUES,
    DX9_PERF_HUD_SERIES,
    DX9_PERF_HUD_TOGGLES,
    DX9_PERF_HUD_LABEL_SETS,
};
struct Dx9PerfHudGraphView {
    uint32_t layoutSize[2];  // the back buffer of the last layout
    float rect[4];  // left, bottom, right, top
    uint32_t toggleMask;
    uint32_t seriesCount;
    uint32_t toggleCount;
    IDirect3DTexture9* labels[DX9_PERF_HUD_LABEL_SETS];
    const Dx9PerfHudQuadVertex* quads[DX9_PERF_HUD_LABEL_SETS];  // six vertices a label
    uint32_t quadVertexCount[DX9_PERF_HUD_LABEL_SETS];
    const Dx9PerfHudVertex* lines;
    uint32_t lineVertexCount;
};
uint32_t Dx9PerfHudGetShown(const CDx9PerfHud* hud);
bool Dx9PerfHudIsEnabled(const CDx9PerfHud* hud);
// False when the overlay holds no object for the id.
bool Dx9PerfHudGetGraph(const CDx9PerfHud* hud, uint32_t graphId, Dx9PerfHudGraphView* view);
// The points of one series and its write cursor; null without them.
const Dx9PerfHudVertex* Dx9PerfHudGetPoints(const CDx9PerfHud* hud, uint32_t graphId, uint32_t series,
                                            uint32_t* count, uint32_t* cursor);
