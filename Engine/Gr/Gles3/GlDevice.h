#pragma once
// The EGL device behind one OpenGL ES context: the device window, the EGL configuration,
// context and surface, the settings the front end changes (pending-change bits), the
// window's events, presenting, clearing, render targets, the viewport, reading pixels back,
// and the small state commands the draw reads later (clip planes, haze, cursor).
// Under SDL's X11 driver the surface is a window surface on the device window; elsewhere
// (off-screen, tests) a pbuffer of the client area's size, whose swap shows nothing.

#include <stdint.h>

struct GlContext;

constexpr uint32_t GL_CAPS_WORD = 0x07B3C1F1;
constexpr uint32_t GL_VIDEO_MEMORY = 0x4000000;  // 64 MiB, as metric 25

uint32_t GlCreateDevice(GlContext* context, const void* record);
uint32_t GlDestroyDevice(GlContext* context);
uint32_t GlResetDevice(GlContext* context);
uint32_t GlApplyChanges(GlContext* context, uint32_t bits);
uint32_t GlDestroyWindow(GlContext* context);
uint32_t GlGetWindow(GlContext* context, const void* record);
uint32_t GlClear(GlContext* context, const void* record);
uint32_t GlPresent(GlContext* context, const void* record);
uint32_t GlSetRenderTarget(GlContext* context, const void* record);
uint32_t GlSetViewport(GlContext* context, const void* record);
uint32_t GlReadPixels(GlContext* context, const void* record);
uint32_t GlSetClipPlanes(GlContext* context, const void* record);
uint32_t GlSetCursor(GlContext* context, const void* record);
uint32_t GlSetHaze(GlContext* context, const void* record);
uint32_t GlSetHazeHeight(GlContext* context, const void* record);

uint32_t IGlDeviceGetRenderTarget(GlContext* context);
