#pragma once
// The device window's client rectangle as both drivers place it: read from the device
// metrics (X, Y, width and height) over the window's own client rectangle, fitted to the
// window's monitor when windowed, and stored back as the metrics. Each driver keeps the
// rectangle and the monitor in its own context.

#include <stdint.h>

class Win32Window;
struct IGrDdiServices;
struct Win32WindowRect;

// The device metrics of the window's place, both drivers' numbers.
enum : uint32_t {
    GR_WINDOW_METRIC_X = 6,
    GR_WINDOW_METRIC_Y = 7,
    GR_WINDOW_METRIC_WIDTH = 10,
    GR_WINDOW_METRIC_HEIGHT = 11,
};

// A metric, or `fallback` while it is unset.
uint32_t GrDeviceMetricOr(const IGrDdiServices& services, uint32_t devIndex, uint32_t metric, uint32_t fallback);

// unsetPlaceKeepsWindow: X and Y left unset keep the window's own place (else 0);
// keepCorner: fitting keeps the top-left corner. The rectangle and the window's monitor.
void GrDeviceWindowRect(const IGrDdiServices& services, uint32_t devIndex, uint32_t devMode, Win32Window* window,
                        bool keepCorner, bool unsetPlaceKeepsWindow, Win32WindowRect* rect, int* monitor);
