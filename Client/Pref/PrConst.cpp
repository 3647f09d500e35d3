#include "Client/Pref/PrConst.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Lang/Lang.h"

const PrefEnumRow s_prefEnumRows[PREF_ENUMS] = {
    {u"CharSortOrder", 3, {0, 1, 2}, 7, PREF_LOCATION_LOCAL},
    {u"MultiSample", 5, {0, 1, 2, 3, 4}, 3, PREF_LOCATION_LOCAL},
    {u"Reflections", 4, {0, 1, 2, 3}, 0, PREF_LOCATION_LOCAL},
    {u"ShaderQuality", 4, {0, 1, 2, 3}, 6, PREF_LOCATION_LOCAL},
    {u"ShadowQuality", 5, {0, 1, 2, 3, 4}, 2, PREF_LOCATION_LOCAL},
    {u"TerrainQuality", 5, {0, 1, 2, 3, 4}, 1, PREF_LOCATION_LOCAL},
    {u"UiScale", 6, {-1, 0, 1, 2, 3, 4}, 5, PREF_LOCATION_LOCAL},
    {u"FpsLimit", 4, {0, 1, 2, 3}, 8, PREF_LOCATION_LOCAL},
};

// Only local flags have names: they are the keys of the local profile.
const PrefFlagRow s_prefFlagRows[PREF_FLAGS] = {
    {nullptr, 72, PREF_LOCATION_ACCT},  // 0
    {nullptr, 73, PREF_LOCATION_ACCT},  // 1
    {nullptr, 17, PREF_LOCATION_ACCT},  // 2
    {nullptr, 16, PREF_LOCATION_ACCT},  // 3
    {nullptr, 31, PREF_LOCATION_ACCT},  // 4
    {nullptr, 35, PREF_LOCATION_ACCT},  // 5
    {nullptr, 18, PREF_LOCATION_ACCT},  // 6
    {nullptr, 19, PREF_LOCATION_ACCT},  // 7
    {nullptr, 20, PREF_LOCATION_ACCT},  // 8
    {nullptr, 21, PREF_LOCATION_ACCT},  // 9
    {nullptr, 22, PREF_LOCATION_ACCT},  // 10
    {nullptr, 36, PREF_LOCATION_CHAR},  // 11
    {nullptr, 58, PREF_LOCATION_CHAR},  // 12
    {nullptr, 10, PREF_LOCATION_CHAR},  // 13
    {nullptr, 11, PREF_LOCATION_CHAR},  // 14
    {nullptr, 12, PREF_LOCATION_CHAR},  // 15
    {nullptr, 13, PREF_LOCATION_CHAR},  // 16
    {nullptr, 48, PREF_LOCATION_ACCT},  // 17
    {nullptr, 76, PREF_LOCATION_ACCT},  // 18
    {u"LanguageAudioMatchText", 49, PREF_LOCATION_LOCAL},  // 19
    {u"AutoHideUi", 40, PREF_LOCATION_LOCAL},  // 20
    {nullptr, 9, PREF_LOCATION_ACCT},  // 21
    {nullptr, 5, PREF_LOCATION_ACCT},  // 22
    {nullptr, 3, PREF_LOCATION_ACCT},  // 23
    {nullptr, 47, PREF_LOCATION_ACCT},  // 24
    {nullptr, 38, PREF_LOCATION_ACCT},  // 25
    {nullptr, 37, PREF_LOCATION_ACCT},  // 26
    {nullptr, 63, PREF_LOCATION_ACCT},  // 27
    {nullptr, 64, PREF_LOCATION_ACCT},  // 28
    {nullptr, 65, PREF_LOCATION_ACCT},  // 29
    {nullptr, 66, PREF_LOCATION_ACCT},  // 30
    {nullptr, 67, PREF_LOCATION_ACCT},  // 31
    {nullptr, 68, PREF_LOCATION_ACCT},  // 32
    {nullptr, 69, PREF_LOCATION_ACCT},  // 33
    {nullptr, 70, PREF_LOCATION_ACCT},  // 34
    {nullptr, 71, PREF_LOCATION_ACCT},  // 35
    {nullptr, 30, PREF_LOCATION_ACCT},  // 36
    {nullptr, 79, PREF_LOCATION_ACCT},  // 37
    {nullptr, 53, PREF_LOCATION_ACCT},  // 38
    {nullptr, 54, PREF_LOCATION_ACCT},  // 39
    {nullptr, 55, PREF_LOCATION_ACCT},  // 40
    {nullptr, 56, PREF_LOCATION_ACCT},  // 41
    {nullptr, 57, PREF_LOCATION_ACCT},  // 42
    {nullptr, 52, PREF_LOCATION_ACCT},  // 43
    {u"PostProcess", 1, PREF_LOCATION_LOCAL},  // 44
    {u"EmailAddress", 15, PREF_LOCATION_LOCAL},  // 45
    {u"Windowed", 2, PREF_LOCATION_LOCAL},  // 46
    {nullptr, 4, PREF_LOCATION_ACCT},  // 47
    {nullptr, 6, PREF_LOCATION_CHAR},  // 48
    {nullptr, 7, PREF_LOCATION_CHAR},  // 49
    {nullptr, 77, PREF_LOCATION_ACCT},  // 50
    {nullptr, 43, PREF_LOCATION_ACCT},  // 51
    {nullptr, 42, PREF_LOCATION_ACCT},  // 52
    {nullptr, 50, PREF_LOCATION_ACCT},  // 53
    {u"SoundEax", 34, PREF_LOCATION_LOCAL},  // 54
    {u"SoundGlobalFocus", 39, PREF_LOCATION_LOCAL},  // 55
    {u"SoundHardware3d", 33, PREF_LOCATION_LOCAL},  // 56
    {nullptr, 60, PREF_LOCATION_ACCT},  // 57
    {nullptr, 75, PREF_LOCATION_ACCT},  // 58
    {nullptr, 14, PREF_LOCATION_ACCT},  // 59
    {nullptr, 78, PREF_LOCATION_ACCT},  // 60
    {nullptr, 25, PREF_LOCATION_ACCT},  // 61
    {nullptr, 26, PREF_LOCATION_ACCT},  // 62
    {nullptr, 27, PREF_LOCATION_ACCT},  // 63
    {nullptr, 28, PREF_LOCATION_ACCT},  // 64
    {u"VerticalSync", 29, PREF_LOCATION_LOCAL},  // 65
    {nullptr, 8, PREF_LOCATION_ACCT},  // 66
    {u"WarnOnUrlLaunchGeneric", 61, PREF_LOCATION_LOCAL},  // 67
    {u"WarnOnUrlLaunchWiki", 62, PREF_LOCATION_LOCAL},  // 68
    {nullptr, 41, PREF_LOCATION_ACCT},  // 69
    {nullptr, 74, PREF_LOCATION_ACCT},  // 70
    {u"MarketplaceDelistWarning", 80, PREF_LOCATION_LOCAL},  // 71
    {u"MarketplaceOverdraftWarning", 81, PREF_LOCATION_LOCAL},  // 72
    {u"SealedC0", 82, PREF_LOCATION_LOCAL},  // 73
    {u"SealedC1", 83, PREF_LOCATION_LOCAL},  // 74
    {u"SealedC2", 84, PREF_LOCATION_LOCAL},  // 75
    {u"SealedC3", 85, PREF_LOCATION_LOCAL},  // 76
    {u"SealedC4", 86, PREF_LOCATION_LOCAL},  // 77
    {u"SoundOptimizeStereo", 87, PREF_LOCATION_LOCAL},  // 78
    {nullptr, 88, PREF_LOCATION_ACCT},  // 79
    {u"PortalAuth", 89, PREF_LOCATION_LOCAL},  // 80
    {u"DisablePortal", 90, PREF_LOCATION_LOCAL},  // 81
    {u"PlayerResolution", 91, PREF_LOCATION_LOCAL},  // 82
    {u"WindowedFullscreen", 92, PREF_LOCATION_LOCAL},  // 83
    {u"NoLod", 93, PREF_LOCATION_LOCAL},  // 84
    {nullptr, 94, PREF_LOCATION_ACCT},  // 85
    {nullptr, 95, PREF_LOCATION_ACCT},  // 86
    {nullptr, 96, PREF_LOCATION_ACCT},  // 87
    {nullptr, 97, PREF_LOCATION_ACCT},  // 88
    {nullptr, 98, PREF_LOCATION_ACCT},  // 89
    {nullptr, 99, PREF_LOCATION_ACCT},  // 90
    {nullptr, 100, PREF_LOCATION_ACCT},  // 91
    {nullptr, 101, PREF_LOCATION_ACCT},  // 92
    {u"EnableGamepad", 102, PREF_LOCATION_LOCAL},  // 93
    {u"DpiScaling", 103, PREF_LOCATION_LOCAL},  // 94
    {u"SavePassword", 104, PREF_LOCATION_LOCAL},  // 95
    {u"SuppressUnlinkedAccount", 105, PREF_LOCATION_LOCAL},  // 96
    {u"HdUi", 106, PREF_LOCATION_LOCAL},  // 97
    {u"PostProcBloomHD", 109, PREF_LOCATION_LOCAL},  // 98
    {u"PostProcFXAA", 107, PREF_LOCATION_LOCAL},  // 99
    {u"PostProcSSAO", 108, PREF_LOCATION_LOCAL},  // 100
    {u"GamepadAdvancedTargeting", 110, PREF_LOCATION_LOCAL},  // 101
    {u"GamepadAdvancedTargetingDynamicMode", 111, PREF_LOCATION_LOCAL},  // 102
    {u"DialogPinning", 112, PREF_LOCATION_LOCAL},  // 103
    {u"PlatformAutoLogin", 113, PREF_LOCATION_LOCAL},  // 104
    {u"StartMenuDragging", 114, PREF_LOCATION_LOCAL},  // 105
    {u"SoundSoftware3d", 115, PREF_LOCATION_LOCAL},  // 106
    {u"HideAccountName", 116, PREF_LOCATION_LOCAL},  // 107
};

// One character per flag: '1' on by default, '2' from the hardware defaults.
static const char s_flagDefaults[] =
    "000000000001111110110101100000000000000000002111101000000111011111011011111111010000000000000010011010010010";
static_assert(sizeof(s_flagDefaults) == PREF_FLAGS + 1);

const PrefStringRow s_prefStringRows[PREF_STRINGS] = {
    {u"Email", 0, nullptr, 0, PREF_LOCATION_LOCAL},
    {u"SlotOrder", PREF_STRING_CASE_SENSITIVE, nullptr, 1, PREF_LOCATION_ACCT},
    {u"SecurityCharacterName", PREF_STRING_CASE_SENSITIVE, nullptr, 2, PREF_LOCATION_LOCAL},
};

// Rows marked for a range clamp whose range is the whole of u32 carry no clamp.
const PrefValueRow s_prefValueRows[PREF_VALUES] = {
    {u"AutoTournPartySort", 0, 27, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, true, PREF_DEFAULT_FIRST_MAPPED, 0, 0x0, 0xffffffff},  // 0
    {u"ChatState", 0, 16, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 1
    {u"ChatTab", 0, 14, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 2
    {u"DistrictLastVisitedLanguage", 0, 29, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 18, 0x0, 0xffffffff},  // 3
    {u"DistrictLastVisitedLanguage", 0, 30, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 7, 0x0, 0xffffffff},  // 4
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 31, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 18, 0x0, 0xffffffff},  // 5
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 32, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 7, 0x0, 0xffffffff},  // 6
    {u"FloaterScale", PREF_VALUE_FLAG_CHECKED, 21, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 50, 0x0, 0x64},  // 7
    {u"FullscreenGamma", 0, 15, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 0, 0x0, 0x38000},  // 8
    {u"InventoryBag", PREF_VALUE_FLAG_CHECKED, 12, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 1, 0x0, 0x5},  // 9
    {u"Language", PREF_VALUE_FLAG_CHECKED, 0, PREF_LOCATION_LOCAL, PREF_CLAMP_LANGUAGE, false, PREF_DEFAULT_USER_LANGUAGE, 0, 0x0, 0xffffffff},  // 10
    {u"LanguageAudio", PREF_VALUE_FLAG_CHECKED, 20, PREF_LOCATION_LOCAL, PREF_CLAMP_AUDIO_LANGUAGE, false, PREF_DEFAULT_USER_LANGUAGE, 0, 0x0, 0xffffffff},  // 11
    {u"LastDevice", 0, 13, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 12
    {u"Refresh", 0, 1, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 13
    {u"ScreenSizeX", 0, 2, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 1024, 0x280, 0xffffffff},  // 14
    {u"ScreenSizeY", 0, 3, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 768, 0x1e0, 0xffffffff},  // 15
    {u"SkillListFilterRarity", 0, 24, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, true, PREF_DEFAULT_FIRST_MAPPED, 0, 0x0, 0xffffffff},  // 16
    {u"SkillListSortMethod", 0, 25, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, true, PREF_DEFAULT_FIRST_MAPPED, 0, 0x0, 0xffffffff},  // 17
    {u"SkillListViewMode", 0, 26, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, true, PREF_DEFAULT_FIRST_MAPPED, 0, 0x0, 0xffffffff},  // 18
    {u"SoundQuality", PREF_VALUE_FLAG_CHECKED, 17, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 2, 0x0, 0x4},  // 19
    {u"StorageBagPage", 0, 23, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xe},  // 20
    {u"TextureLod", 0, 4, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_HARDWARE, 0, 0x0, 0x2},  // 21
    {u"TexFilterMode", 0, 28, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 22
    {u"VolBackground", PREF_VALUE_FLAG_CHECKED, 9, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 75, 0x0, 0x64},  // 23
    {u"VolDialog", PREF_VALUE_FLAG_CHECKED, 18, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 75, 0x0, 0x64},  // 24
    {u"VolEffect", PREF_VALUE_FLAG_CHECKED, 10, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 75, 0x0, 0x64},  // 25
    {u"VolMusic", PREF_VALUE_FLAG_CHECKED, 11, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 75, 0x0, 0x64},  // 26
    {u"VolUi", PREF_VALUE_FLAG_CHECKED, 19, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 75, 0x0, 0x64},  // 27
    {u"Vote", 0, 33, PREF_LOCATION_ACCT, PREF_CLAMP_NONE, false, PREF_DEFAULT_NONE, 0, 0x0, 0xffffffff},  // 28
    {u"WindowPosX", 0, 5, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 0, 0x0, 0x7fffffff},  // 29
    {u"WindowPosY", 0, 6, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 0, 0x0, 0x7fffffff},  // 30
    {u"WindowSizeX", 0, 7, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 1024, 0x14, 0xffffffff},  // 31
    {u"WindowSizeY", 0, 8, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 768, 0x14, 0xffffffff},  // 32
    {u"SealedSeed", 0, 34, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 33
    {u"SealedCount", 0, 35, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 34
    {u"CameraFov", 0, 36, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 75, 0x32, 0x64},  // 35
    {u"CameraRotationSpeed", 0, 37, PREF_LOCATION_LOCAL, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 100, 0x19, 0xaf},  // 36
    {u"ScreenBorderless", 0, 38, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 2, 0x0, 0xffffffff},  // 37
    {u"VolMaster", PREF_VALUE_FLAG_CHECKED, 39, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 100, 0x0, 0xffffffff},  // 38
    {u"ClockMode", PREF_VALUE_FLAG_CHECKED, 40, PREF_LOCATION_ACCT, PREF_CLAMP_RANGE, false, PREF_DEFAULT_CONST, 0, 0x0, 0x2},  // 39
    {u"MobileUiScale", PREF_VALUE_FLAG_CHECKED, 41, PREF_LOCATION_LOCAL, PREF_CLAMP_MOBILE_UI_SCALE, false, PREF_DEFAULT_CONST, 2, 0x0, 0xffffffff},  // 40
    {u"GamepadCursorSpeed", PREF_VALUE_FLAG_CHECKED, 42, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, false, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 41
    {u"LastLoginMethod", 0, 43, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, true, PREF_DEFAULT_CONST, 0, 0x0, 0xffffffff},  // 42
    {u"PregameScene", 0, 44, PREF_LOCATION_LOCAL, PREF_CLAMP_NONE, true, PREF_DEFAULT_CONST, 3, 0x0, 0xffffffff},  // 43
};

const PrefWindowRow s_prefWindowRows[PREF_WINDOWS] = {
    {49, PREF_LOCATION_ACCT, true},  // 0
    {50, PREF_LOCATION_ACCT, true},  // 1
    {55, PREF_LOCATION_ACCT, true},  // 2
    {44, PREF_LOCATION_ACCT, true},  // 3
    {3, PREF_LOCATION_ACCT, true},  // 4
    {58, PREF_LOCATION_ACCT, true},  // 5
    {103, PREF_LOCATION_ACCT, true},  // 6
    {0, PREF_LOCATION_ACCT, true},  // 7
    {77, PREF_LOCATION_ACCT, true},  // 8
    {78, PREF_LOCATION_ACCT, true},  // 9
    {7, PREF_LOCATION_ACCT, true},  // 10
    {82, PREF_LOCATION_ACCT, true},  // 11
    {5, PREF_LOCATION_ACCT, true},  // 12
    {48, PREF_LOCATION_ACCT, true},  // 13
    {104, PREF_LOCATION_ACCT, true},  // 14
    {56, PREF_LOCATION_ACCT, true},  // 15
    {76, PREF_LOCATION_ACCT, true},  // 16
    {54, PREF_LOCATION_ACCT, true},  // 17
    {53, PREF_LOCATION_ACCT, true},  // 18
    {105, PREF_LOCATION_ACCT, true},  // 19
    {57, PREF_LOCATION_ACCT, true},  // 20
    {59, PREF_LOCATION_ACCT, true},  // 21
    {10, PREF_LOCATION_ACCT, true},  // 22
    {6, PREF_LOCATION_ACCT, true},  // 23
    {60, PREF_LOCATION_ACCT, true},  // 24
    {4, PREF_LOCATION_ACCT, true},  // 25
    {45, PREF_LOCATION_ACCT, true},  // 26
    {61, PREF_LOCATION_ACCT, true},  // 27
    {29, PREF_LOCATION_ACCT, true},  // 28
    {62, PREF_LOCATION_ACCT, true},  // 29
    {11, PREF_LOCATION_ACCT, true},  // 30
    {13, PREF_LOCATION_ACCT, true},  // 31
    {12, PREF_LOCATION_ACCT, true},  // 32
    {8, PREF_LOCATION_ACCT, true},  // 33
    {63, PREF_LOCATION_ACCT, true},  // 34
    {106, PREF_LOCATION_ACCT, true},  // 35
    {9, PREF_LOCATION_ACCT, true},  // 36
    {1, PREF_LOCATION_ACCT, true},  // 37
    {14, PREF_LOCATION_ACCT, true},  // 38
    {15, PREF_LOCATION_ACCT, true},  // 39
    {28, PREF_LOCATION_ACCT, true},  // 40
    {18, PREF_LOCATION_ACCT, true},  // 41
    {19, PREF_LOCATION_ACCT, true},  // 42
    {20, PREF_LOCATION_ACCT, true},  // 43
    {90, PREF_LOCATION_ACCT, true},  // 44
    {21, PREF_LOCATION_ACCT, true},  // 45
    {22, PREF_LOCATION_ACCT, true},  // 46
    {23, PREF_LOCATION_ACCT, true},  // 47
    {47, PREF_LOCATION_ACCT, true},  // 48
    {24, PREF_LOCATION_ACCT, true},  // 49
    {25, PREF_LOCATION_ACCT, true},  // 50
    {80, PREF_LOCATION_ACCT, true},  // 51
    {26, PREF_LOCATION_ACCT, true},  // 52
    {27, PREF_LOCATION_ACCT, true},  // 53
    {68, PREF_LOCATION_ACCT, false},  // 54
    {69, PREF_LOCATION_ACCT, false},  // 55
    {70, PREF_LOCATION_ACCT, false},  // 56
    {31, PREF_LOCATION_ACCT, false},  // 57
    {17, PREF_LOCATION_ACCT, false},  // 58
    {39, PREF_LOCATION_ACCT, false},  // 59
    {81, PREF_LOCATION_ACCT, false},  // 60
    {32, PREF_LOCATION_ACCT, false},  // 61
    {33, PREF_LOCATION_ACCT, false},  // 62
    {93, PREF_LOCATION_ACCT, false},  // 63
    {89, PREF_LOCATION_ACCT, false},  // 64
    {34, PREF_LOCATION_ACCT, false},  // 65
    {42, PREF_LOCATION_ACCT, false},  // 66
    {35, PREF_LOCATION_ACCT, false},  // 67
    {46, PREF_LOCATION_ACCT, false},  // 68
    {36, PREF_LOCATION_ACCT, false},  // 69
    {91, PREF_LOCATION_ACCT, false},  // 70
    {51, PREF_LOCATION_ACCT, false},  // 71
    {65, PREF_LOCATION_ACCT, false},  // 72
    {66, PREF_LOCATION_LOCAL, false},  // 73
    {85, PREF_LOCATION_ACCT, false},  // 74
    {30, PREF_LOCATION_ACCT, false},  // 75
    {16, PREF_LOCATION_ACCT, false},  // 76
    {84, PREF_LOCATION_ACCT, false},  // 77
    {86, PREF_LOCATION_ACCT, false},  // 78
    {87, PREF_LOCATION_ACCT, false},  // 79
    {88, PREF_LOCATION_ACCT, false},  // 80
    {79, PREF_LOCATION_ACCT, false},  // 81
    {37, PREF_LOCATION_ACCT, false},  // 82
    {64, PREF_LOCATION_ACCT, false},  // 83
    {38, PREF_LOCATION_ACCT, false},  // 84
    {92, PREF_LOCATION_ACCT, false},  // 85
    {52, PREF_LOCATION_ACCT, false},  // 86
    {83, PREF_LOCATION_ACCT, false},  // 87
    {71, PREF_LOCATION_ACCT, false},  // 88
    {72, PREF_LOCATION_ACCT, false},  // 89
    {73, PREF_LOCATION_ACCT, false},  // 90
    {74, PREF_LOCATION_ACCT, false},  // 91
    {75, PREF_LOCATION_ACCT, false},  // 92
    {40, PREF_LOCATION_ACCT, false},  // 93
    {67, PREF_LOCATION_ACCT, false},  // 94
    {43, PREF_LOCATION_ACCT, false},  // 95
    {94, PREF_LOCATION_CHAR, false},  // 96
    {95, PREF_LOCATION_ACCT, false},  // 97
    {96, PREF_LOCATION_ACCT, false},  // 98
    {97, PREF_LOCATION_ACCT, false},  // 99
    {98, PREF_LOCATION_ACCT, false},  // 100
    {99, PREF_LOCATION_ACCT, false},  // 101
    {100, PREF_LOCATION_ACCT, false},  // 102
    {101, PREF_LOCATION_ACCT, false},  // 103
    {102, PREF_LOCATION_ACCT, false},  // 104
};

static PrefMappingProc s_mappingProc;

unsigned PrefConstFlagDefault(unsigned flag) {
    ASSERT(flag < PREF_FLAGS);
    return (unsigned)(s_flagDefaults[flag] - '0');
}

uint32_t PrefConstClampValue(unsigned pref, uint32_t value, uint32_t userLanguage) {
    ASSERT(pref < PREF_VALUES);
    const PrefValueRow& row = s_prefValueRows[pref];
    switch (row.clamp) {
    case PREF_CLAMP_NONE:
        return value;
    case PREF_CLAMP_RANGE:
        return value < row.low || value > row.high ? row.low : value;
    case PREF_CLAMP_LANGUAGE:
        if (value != 17 && value > 10)
            value = userLanguage;
        return value == 7 ? 0 : value;
    case PREF_CLAMP_AUDIO_LANGUAGE:
        return LangResolveAudio(value);
    case PREF_CLAMP_MOBILE_UI_SCALE:
        return (int32_t)value < -1 || (int32_t)value > 2 ? 2 : value;
    default:
        ASSERT_SWITCH(row.clamp);
    }
}

void PrefConstSetMappingProc(PrefMappingProc proc) {
    s_mappingProc = proc;
}

void PrefConstGetMapping(unsigned pref, const PrefMapping** table, unsigned* count) {
    ASSERT(pref < PREF_VALUES);
    *table = nullptr;
    *count = 0;
    if (s_prefValueRows[pref].mapped && s_mappingProc)
        s_mappingProc(pref, table, count);
    if (!*table)
        *count = 0;
}
