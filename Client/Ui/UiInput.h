#pragma once
// The input tuning values of gamepad, touch and game-view gestures, read once at start-up
// from the input tuning file (a profile, keys in its unnamed section), and the slider
// conversions of the cursor speed.

#include <stdint.h>

struct UiSwipeConfig {
    float values[5];
    bool set;
};

struct UiInputSettings {
    bool loaded;
    float autorunCancelCos;  // GamepadAutorunCancelAngle, stored as its cosine
    float cursorAccelerationTime;
    int32_t cursorDiameter;
    float cursorMaxSnapArea;
    int32_t cursorOverlaySize;
    float cursorSpeeds[3];
    float cursorDeadzoneX;
    float cursorDeadzoneY;
    float flickThreshold;
    float flickTimeout;
    float touchMouseDeltaScale;
    UiSwipeConfig viewSwipe;       // CtlViewSwipeUnitConfig: only with all five values
    float tapHoldTime;
    float tapDragDistance;
    UiSwipeConfig gameViewSwipe;   // GameViewSwipeZoneUnitConfig: defaults unless all five
};

// A file that cannot be read is logged and leaves the settings unloaded.
void UiLoadInputSettings(const char16_t* path);
// The same from a profile text (with its byte-order mark).
void IUiLoadInputSettingsText(const char16_t* text);
const UiInputSettings* UiInputGetSettings();
float UiInputGetDefaultCursorSpeed();
int32_t UiInputSpeedToSlider(float speed);
float UiInputSliderToSpeed(int32_t slider);
void UiInputSetSwipeConfig(const float values[5], UiSwipeConfig* out);
