#include "Client/Ui/UiInput.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Profile.h"

#include <math.h>
#include <string.h>

static UiInputSettings s_settings;

static const char16_t* const SECTION = u"";

static float Float(HProfile profile, const char16_t* key, float fallback, unsigned index = 0) {
    return ProfileGetFloat(profile, SECTION, key, fallback, index);
}

// Five values, taken only when all five are there.
static bool ReadFive(HProfile profile, const char16_t* key, UiSwipeConfig* out) {
    if (ProfileGetValueCount(profile, SECTION, key) < 5)
        return false;
    float values[5];
    for (unsigned i = 0; i < 5; ++i)
        values[i] = Float(profile, key, 0, i);
    UiInputSetSwipeConfig(values, out);
    return true;
}

static void Read(HProfile profile) {
    UiInputSettings& s = s_settings;
    memset(&s, 0, sizeof(s));
    s.autorunCancelCos = cosf(Float(profile, u"GamepadAutorunCancelAngle", 45) * (float)M_PI / 180.0f);
    s.cursorAccelerationTime = Float(profile, u"GamepadCursorAccelerationTime", 0.5f);
    s.cursorDiameter = ProfileGetInt(profile, SECTION, u"GamepadCursorDiameter", 40, 0);
    s.cursorMaxSnapArea = Float(profile, u"GamepadCursorMaxSnapArea", 10000);
    s.cursorOverlaySize = ProfileGetInt(profile, SECTION, u"GamepadCursorOverlaySize", 14, 0);
    for (unsigned i = 0; i < 3; ++i)
        s.cursorSpeeds[i] = Float(profile, u"GamepadCursorSpeeds", 1, i);
    s.cursorDeadzoneX = Float(profile, u"GamepadCursorXDeadzone", 0.05f);
    s.cursorDeadzoneY = Float(profile, u"GamepadCursorYDeadzone", 0.05f);
    s.flickThreshold = Float(profile, u"GamepadFlickThreshold", 0.8f);
    s.flickTimeout = Float(profile, u"GamepadFlickTimeout", 0.3f);
    s.touchMouseDeltaScale = Float(profile, u"TouchSynthMouseDeltaScale", 1);
    ReadFive(profile, u"CtlViewSwipeUnitConfig", &s.viewSwipe);
    s.tapHoldTime = Float(profile, u"GameViewTapHoldTime", 0.2f);
    s.tapDragDistance = Float(profile, u"GameViewTapDragDistance", 3);
    if (!ReadFive(profile, u"GameViewSwipeZoneUnitConfig", &s.gameViewSwipe)) {
        static const float s_defaults[5] = {3, 0.75f, 6, 1.25f, 1};
        UiInputSetSwipeConfig(s_defaults, &s.gameViewSwipe);
    }
    s.loaded = true;
}

void UiLoadInputSettings(const char16_t* path) {
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        unsigned stream = 0;
        if (uint32_t fileId = ExtractArchiveFileId(path, &stream))
            LogWrite(LOG_TYPE_ERROR, "Frame: Failed to load form file %#08x", fileId);
        else
            LogWriteW(LOG_TYPE_ERROR, u"Frame: Failed to load form file %s", path);
        HandleClose(profile);
        return;
    }
    Read(profile);
    HandleClose(profile);
}

void IUiLoadInputSettingsText(const char16_t* text) {
    HProfile profile = ProfileCreate();
    ProfileAddText(profile, text, StrLen(text));
    Read(profile);
    HandleClose(profile);
}

const UiInputSettings* UiInputGetSettings() {
    return &s_settings;
}

float UiInputGetDefaultCursorSpeed() {
    return s_settings.cursorSpeeds[1];
}

int32_t UiInputSpeedToSlider(float speed) {
    return (int32_t)lroundf(speed * 100.0f) + 1;
}

float UiInputSliderToSpeed(int32_t slider) {
    return (float)(slider - 1) / 100.0f;
}

void UiInputSetSwipeConfig(const float values[5], UiSwipeConfig* out) {
    memcpy(out->values, values, sizeof(out->values));
    out->set = true;
}
