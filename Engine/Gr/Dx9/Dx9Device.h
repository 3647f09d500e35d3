#pragma once
// The life of the Direct3D 9 device behind one context: the device window and the starting
// state, creating the device and resetting it when settings change (they arrive as
// pending-change bits and are read as metrics of the current mode), surviving its loss, the
// window's events, the gamma ramp, and teardown. Driver thread only.

#include <stdint.h>

struct Dx9Context;
struct Win32WindowEvent;

// Change bits as this driver reads them.
enum : uint32_t {
    DX9_CHANGE_CLIP_PLANES = 0x2,
    DX9_CHANGE_FRAME_RATE = 0x10,
    DX9_CHANGE_GAMMA = 0x20,
    DX9_CHANGE_MODE = 0x80,
    DX9_CHANGE_POSITION = 0x400,
    DX9_CHANGE_DESKTOP = 0x880,
    DX9_CHANGE_SHADER_QUALITY = 0x1000,
    DX9_CHANGE_SIZE = 0x2000,
    DX9_CHANGE_TEXTURE_DETAIL = 0x8000,
    DX9_CHANGE_TITLE = 0x10000,
    DX9_CHANGE_TRILINEAR = 0x24000,
    DX9_CHANGE_VIEWPORT = 0x40000,
    DX9_CHANGE_KEEP_CORNER = 0x80000,
    DX9_CHANGE_RESET = 0x2B8D,  // every bit that resets the device
    DX9_CHANGE_DISPLAY = 0x2005,  // what a display change applies in windowed mode
};

// Command handlers; records as the command stream holds them; DDI_RESULT_* results.
// DDI_CMD_CREATE_CONTEXT on a constructed context: the window and the starting state; the
// device itself comes with the first check.
uint32_t Dx9DeviceSetup(Dx9Context* context, uint32_t adapterIndex);
uint32_t Dx9CheckDevice(Dx9Context* context, const void* record);
uint32_t Dx9ResetCommand(Dx9Context* context);
uint32_t Dx9DestroyWindow(Dx9Context* context);
// DDI_CMD_DESTROY_CONTEXT before the context record goes.
uint32_t Dx9DeviceDestroy(Dx9Context* context);

// 1 when the changes were applied; 0 when there is no window or the reset failed (the
// device is then lost and the bits must come again).
uint32_t Dx9ApplyChanges(Dx9Context* context, uint32_t bits);
// Creates the device when there is none, else resets it; 0 when that failed.
uint32_t Dx9DeviceReset(Dx9Context* context);
void Dx9ApplyGamma(Dx9Context* context);
void Dx9WindowEvent(const Win32WindowEvent* event, void* context);

// The device report is written with the first device made in the process: its text, or
// null before.
const char* Dx9DeviceReportText();
