#pragma once
// The client behaviours the game server can switch on or off, each by a name in the
// server's configuration with a built-in default. Looked up at every call, so a change from
// the server holds from the next call on.

enum : unsigned {
    FEATURE_CAMERA_FOLLOWS_PLAYER = 0,
    FEATURE_GAMEPAD = 1,
    FEATURE_GAMEPAD_AUTO_TARGET_SWITCHING = 2,
    FEATURE_MOBILE_HUD = 3,
    FEATURE_ON_SCREEN_KEYBOARD = 4,
    FEATURE_LARGEST_FONTS = 5,
    FEATURE_PLATFORM_NATIVE_LOGIN = 6,
    FEATURE_HD_UI = 7,
    FEATURE_ADVANCED_POST_PROCESSING = 8,
    FEATURE_CHAR_SELF_FOUND_MODE = 9,
    FEATURES = 10,
};

// Callers pass the constants above.
bool FeatureIsEnabled(unsigned feature);
