// The reverb preset file: any file loads without stopping and gives one preset per section,
// in order, each value either the file's or the default; the table empties again.
// Input: the file's bytes, written to a real file and loaded through the preset loader.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Profile.h"
#include "Engine/Sound/SndReverb.h"
#include "fuzz/FuzzInputFile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static const FuzzInputFile s_input("FuzzSndReverb");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    s_input.Write(data, size);
    const char16_t* path = s_input.Path();

    int loaded = SndLoadReverbPresets(path);
    unsigned sections = 0;
    HProfile profile = ProfileCreate();
    if (ProfileAddFile(profile, path)) {
        HProfSectionEnum each = ProfileSectionEnumCreate(profile);
        while (const char16_t* section = ProfileSectionEnumNext(each)) {
            const ReverbPreset* preset = SndGetReverbPreset(sections++);
            // A key the section lacks keeps the default.
            if (!ProfileGetValueCount(profile, section, u"DecayTime"))
                Check(memcmp(&preset->decayTime, &SND_REVERB_DEFAULT.decayTime, sizeof(float)) == 0);
            if (!ProfileGetValueCount(profile, section, u"Reverb"))
                Check(preset->reverb == SND_REVERB_DEFAULT.reverb);
        }
        HandleClose(each);
    }
    HandleClose(profile);
    Check(SndGetReverbPresetCount() == sections);
    Check((loaded != 0) == (sections != 0));
    SndFreeReverbPresets();
    Check(SndGetReverbPresetCount() == 0);
    s_input.Remove();
    return 0;
}
