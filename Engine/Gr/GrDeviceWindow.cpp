#include "Engine/Gr/GrDeviceWindow.h"

#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"

uint32_t GrDeviceMetricOr(const IGrDdiServices& services, uint32_t devIndex, uint32_t metric, uint32_t fallback) {
    uint32_t value = fallback;
    return services.deviceGetMetric(devIndex, metric, &value) ? value : fallback;
}

void GrDeviceWindowRect(const IGrDdiServices& services, uint32_t devIndex, uint32_t devMode, Win32Window* window,
                        bool keepCorner, bool unsetPlaceKeepsWindow, Win32WindowRect* out, int* monitor) {
    Win32WindowRect rect;
    window->GetClientRect(&rect);
    int32_t width = rect.right - rect.left;
    int32_t height = rect.bottom - rect.top;
    const bool windowed = devMode == GR_MODE_WINDOWED;
    if (windowed) {
        rect.left = (int32_t)GrDeviceMetricOr(services, devIndex, GR_WINDOW_METRIC_X,
                                              unsetPlaceKeepsWindow ? (uint32_t)rect.left : 0);
        rect.top = (int32_t)GrDeviceMetricOr(services, devIndex, GR_WINDOW_METRIC_Y,
                                             unsetPlaceKeepsWindow ? (uint32_t)rect.top : 0);
    }
    width = (int32_t)GrDeviceMetricOr(services, devIndex, GR_WINDOW_METRIC_WIDTH, (uint32_t)width);
    height = (int32_t)GrDeviceMetricOr(services, devIndex, GR_WINDOW_METRIC_HEIGHT, (uint32_t)height);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    *monitor = window->GetMonitor();
    if (windowed) {
        Win32WindowRect fitted;
        window->FitRect(&fitted, rect, keepCorner);
        rect = fitted;
    }
    *out = rect;
    services.deviceSetMetric(devIndex, devMode, GR_WINDOW_METRIC_X, (uint32_t)rect.left, false);
    services.deviceSetMetric(devIndex, devMode, GR_WINDOW_METRIC_Y, (uint32_t)rect.top, false);
    services.deviceSetMetric(devIndex, devMode, GR_WINDOW_METRIC_WIDTH, (uint32_t)(rect.right - rect.left), false);
    services.deviceSetMetric(devIndex, devMode, GR_WINDOW_METRIC_HEIGHT, (uint32_t)(rect.bottom - rect.top), false);
}
