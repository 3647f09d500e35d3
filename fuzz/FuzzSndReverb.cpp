// The reverb preset file: any file loads without stopping and gives one preset per section,
// in order, each value either the file's or the default; the table empties again.
// Input: the file's bytes, written to a real file and loaded through the preset loader.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Profile.h"
#include "Engine/Sound/SndReverb.h"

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

static const std::string& FilePath() {
    static const std::string s_path = [] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && dir[0] ? dir : "/tmp") + "/FuzzSndReverb." + std::to_string(getpid());
    }();
    return s_path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen(FilePath().c_str(), "wb");
    Check(file && fwrite(data, 1, size, file) == size && fclose(file) == 0);
    char16_t path[1024];
    StrUtf8ToUtf16(path, 1024, FilePath().c_str());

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
    remove(FilePath().c_str());
    return 0;
}
