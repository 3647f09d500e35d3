#pragma once
// The sound page of the options window: the master volume and the five sound types'
// volumes, the channel level, background audibility, stereo and software 3-D sound, the
// device's speaker mode, the adaptive-music plug-in's state and the sound defaults. Every
// change goes to the sound system at once and into the preferences.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    DLG_OPT_SOUND_CHILD_HEADER = 0,
    DLG_OPT_SOUND_CHILD_MASTER = 2,
    DLG_OPT_SOUND_CHILD_MUSIC = 4,
    DLG_OPT_SOUND_CHILD_BACKGROUND = 6,
    DLG_OPT_SOUND_CHILD_EFFECTS = 8,
    DLG_OPT_SOUND_CHILD_DIALOG = 10,
    DLG_OPT_SOUND_CHILD_INTERFACE = 12,
    DLG_OPT_SOUND_CHILD_FOCUS = 13,  // checked: silent in the background
    DLG_OPT_SOUND_CHILD_CHANNELS = 17,
    DLG_OPT_SOUND_CHILD_STEREO = 18,
    DLG_OPT_SOUND_CHILD_SPEAKERS = 19,
    DLG_OPT_SOUND_CHILD_SOFTWARE_3D = 20,
    DLG_OPT_SOUND_CHILD_DEFAULTS = 21,
    DLG_OPT_SOUND_CHILD_PLUGIN = 22,
};

// The volume rows: slider child, sound type, preference value.
struct DlgOptSoundVolume {
    uint32_t slider;
    unsigned type;
    unsigned pref;
};
extern const DlgOptSoundVolume DLG_OPT_SOUND_VOLUMES[5];
constexpr unsigned DLG_OPT_SOUND_PREF_MASTER = 38;
constexpr unsigned DLG_OPT_SOUND_PREF_CHANNELS = 19;
constexpr unsigned DLG_OPT_SOUND_FLAG_FOCUS = 55;
constexpr unsigned DLG_OPT_SOUND_FLAG_STEREO = 78;
constexpr unsigned DLG_OPT_SOUND_FLAG_SOFTWARE_3D = 106;
constexpr unsigned DLG_OPT_SOUND_FLAG_HARDWARE_3D = 56;
constexpr unsigned DLG_OPT_SOUND_FLAG_EAX = 54;

// The plug-in status picture by plug-in state: the image cell and the tooltip text; false
// for a state that shows none.
bool DlgOptSoundPluginStatus(unsigned state, int32_t* image, uint32_t* textId);
// The speaker-mode name's text for the device's speaker mode.
uint32_t DlgOptSoundSpeakerText(unsigned speakerMode);

uint32_t DlgOptSoundProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
