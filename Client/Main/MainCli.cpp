#include "Client/Main/MainCli.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"

// Preference rows the record carries that no other module names.
enum : unsigned {
    PREF_FLAG_SOUND_EAX = 54,
    PREF_FLAG_SOUND_OPTIMIZE_STEREO = 78,
    PREF_FLAG_SOUND_GLOBAL_FOCUS = 55,
    PREF_FLAG_SOUND_HARDWARE_3D = 56,
    PREF_FLAG_SOUND_SOFTWARE_3D = 106,
    PREF_VALUE_VOL_MASTER = 38,
    PREF_VALUE_VOL_BACKGROUND = 23,
    PREF_VALUE_VOL_DIALOG = 24,
    PREF_VALUE_VOL_EFFECT = 25,
    PREF_VALUE_VOL_UI = 27,
    PREF_VALUE_SOUND_QUALITY = 19,
};

// The switch's text when it gives one, else the preference's.
static const char16_t* SwitchOrPref(uint32_t param, unsigned pref) {
    const char16_t* text = ParamGetString(param);
    return text[0] ? text : PrefGetString(pref);
}

void MainCliGetLoginParams(MainCliRecord* record) {
    ASSERT(record);
    MemZero(record, sizeof(*record));
    record->soundEax = PrefGetFlag(PREF_FLAG_SOUND_EAX);
    record->soundOptimizeStereo = PrefGetFlag(PREF_FLAG_SOUND_OPTIMIZE_STEREO);
    const char16_t* email = SwitchOrPref(PARAM_EMAIL, PREF_STRING_EMAIL);
    ASSERT(email);
    StrCopy(record->email, email, MAIN_CLI_EMAIL_CHARS);
    record->keysHeld = OsInputIsKeyDownAsync(0) && OsInputIsKeyDownAsync(1) && OsInputIsKeyDownAsync(2);
    record->postProcess = PrefGetFlag(PREF_FLAG_POST_PROCESS);
    record->soundGlobalFocus = PrefGetFlag(PREF_FLAG_SOUND_GLOBAL_FOCUS);
    record->soundHardware3d = PrefGetFlag(PREF_FLAG_SOUND_HARDWARE_3D);
    record->soundSoftware3d = PrefGetFlag(PREF_FLAG_SOUND_SOFTWARE_3D) && !ParamGetFlag(PARAM_FMOD);
    StrCopy(record->password, ParamGetString(PARAM_PASSWORD), MAIN_CLI_PASSWORD_CHARS);
    const char16_t* securityCharacterName = SwitchOrPref(PARAM_CHARACTER, PREF_STRING_SECURITY_CHARACTER_NAME);
    ASSERT(securityCharacterName);
    StrCopy(record->securityCharacterName, securityCharacterName, MAIN_CLI_CHARACTER_CHARS);
    record->enums[0] = (uint32_t)PrefGetEnum(PREF_ENUM_REFLECTIONS);
    record->enums[1] = (uint32_t)PrefGetEnum(PREF_ENUM_SHADOW_QUALITY);
    record->enums[2] = (uint32_t)PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY);
    const uint32_t values[9] = {
        PrefGetValue(PREF_VALUE_TEXTURE_LOD),   PrefGetFlag(PREF_FLAG_NO_LOD),
        PrefGetValue(PREF_VALUE_VOL_MASTER),    PrefGetValue(PREF_VALUE_VOL_MUSIC),
        PrefGetValue(PREF_VALUE_VOL_BACKGROUND), PrefGetValue(PREF_VALUE_VOL_DIALOG),
        PrefGetValue(PREF_VALUE_VOL_EFFECT),    PrefGetValue(PREF_VALUE_VOL_UI),
        PrefGetValue(PREF_VALUE_SOUND_QUALITY),
    };
    MemCopy(record->values, values, sizeof(values));
}
