#pragma once
// The log-in record: what the command line and the preferences say about the player's
// log-in and the first settings of sound, detail and post-processing, gathered once at game
// start and handed to the user interface root, which alone gives the fields their meaning.
// The order and the sources of the fields are fixed; see MainCliGetLoginParams.

#include <stdint.h>

constexpr unsigned MAIN_CLI_EMAIL_CHARS = 256;
constexpr unsigned MAIN_CLI_PASSWORD_CHARS = 256;
constexpr unsigned MAIN_CLI_CHARACTER_CHARS = 20;

struct MainCliRecord {
    uint32_t flags;                // bits 0 and 1 are reserved log-in flags: always 0
    uint32_t soundEax;             // flag preference 54
    uint32_t soundOptimizeStereo;  // flag preference 78
    char16_t email[MAIN_CLI_EMAIL_CHARS];
    uint32_t keysHeld;             // Alt, Control and Shift all held at that moment
    uint32_t postProcess;          // flag preference 44
    uint32_t soundGlobalFocus;     // flag preference 55
    uint32_t soundHardware3d;      // flag preference 56
    uint32_t soundSoftware3d;      // flag preference 106, false with the fmod switch
    char16_t password[MAIN_CLI_PASSWORD_CHARS];
    char16_t securityCharacterName[MAIN_CLI_CHARACTER_CHARS];
    uint32_t enums[3];   // Reflections, ShadowQuality, TerrainQuality
    uint32_t values[9];  // TextureLod, NoLod, VolMaster, VolMusic, VolBackground, VolDialog, VolEffect, VolUi, SoundQuality
};
static_assert(sizeof(MainCliRecord) == 1144);

// Needs the preferences initialised. The e-mail and the security character name come from
// their switches, or from their preferences when the switch gives none.
void MainCliGetLoginParams(MainCliRecord* record);
