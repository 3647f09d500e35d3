#pragma once
// Direct3D 9 frame and state commands: opening the scene with a clear, presenting, the
// viewport, clip planes and cursor image, and the surfaces cached for one frame. Handlers
// take their record as the command stream holds it and return a DDI_RESULT_*.

#include <stdint.h>

struct Dx9Context;

uint32_t Dx9BeginScene(Dx9Context* context, const void* record);
// The scene-opening half of Dx9BeginScene: while lost, tries to restore the device first.
// 0, or DDI_RESULT_DEVICE_LOST.
uint32_t Dx9EnsureScene(Dx9Context* context);
void Dx9EndScene(Dx9Context* context);
uint32_t Dx9Present(Dx9Context* context, const void* record);
uint32_t Dx9SetViewport(Dx9Context* context, const void* record);
uint32_t Dx9SetClipPlanes(Dx9Context* context, const void* record);
uint32_t Dx9SetCursor(Dx9Context* context, const void* record);
uint32_t Dx9GetWindow(Dx9Context* context, const void* record);
uint32_t Dx9SetHaze(Dx9Context* context, const void* record);
uint32_t Dx9SetHazeHeight(Dx9Context* context, const void* record);
uint32_t Dx9SetLight(Dx9Context* context, const void* record);
uint32_t Dx9DisableCaps(Dx9Context* context, const void* record);
uint32_t Dx9GetAdapterText(Dx9Context* context, const void* record);
uint32_t Dx9SetRenderTarget(Dx9Context* context, const void* record);
uint32_t Dx9ReadPixels(Dx9Context* context, const void* record);
uint32_t Dx9CopyBackBuffer(Dx9Context* context, const void* record);

// For the draws: the colour target (DDI_INVALID_ID for the back buffer), the display
// format and the frustum the clip planes were applied through.
uint32_t IDxDeviceGetRenderTarget(const Dx9Context* context);
uint32_t Dx9GetBackBufferFormat(const Dx9Context* context);
uint32_t Dx9GetClipFrustum(const Dx9Context* context);

// Re-applied by the device after a reset or a setting change.
uint32_t Dx9ApplyViewport(Dx9Context* context);
uint32_t Dx9ApplyClipPlanes(Dx9Context* context);
// The stored planes through a row-major 4 x 4 matrix (null: as given).
uint32_t Dx9ApplyClipPlanesThrough(Dx9Context* context, const float* matrix);
// For the draws: the planes through the frustum's matrix; null only without a frustum.
uint32_t Dx9SetFrustumClipPlanes(Dx9Context* context, const float* matrix, uint32_t frustumId);
void Dx9ApplyCursor(Dx9Context* context);
// The back-buffer and depth surfaces fetched this frame; released at present and before a
// reset.
void Dx9ReleaseCachedSurfaces(Dx9Context* context);
// The extra depth and read-back surfaces, before every reset and at destruction.
void Dx9ReleaseFrameSurfaces(Dx9Context* context);
