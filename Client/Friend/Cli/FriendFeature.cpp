#include "Client/Friend/Cli/FriendFeature.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Mission/Cli/MsCliConfig.h"

namespace {
struct FeatureRow {
    const char* key;
    bool fallback;
};
}  // namespace

static const FeatureRow s_features[FEATURES] = {
    {"CameraFollowsPlayer", false},
    {"Gamepad", true},
    {"Gamepad Auto-Target Switching", false},
    {"MobileHUD", false},
    {"OnScreenKeyboard", true},
    {"LargestFonts", true},
    {"PlatformNativeLogin", true},
    {"HdUi", true},
    {"AdvancedPostProcessing", true},
    {"CharSelfFoundMode", true},
};

bool FeatureIsEnabled(unsigned feature) {
    ASSERT(feature < FEATURES);
    return MissionCliConfigGetBool(s_features[feature].key, s_features[feature].fallback ? 1 : 0);
}
