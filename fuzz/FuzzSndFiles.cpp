// The category file and the reverb file together, as a start-up reads them, then sound brought
// up on the mute device and requests made in every category of the file: bad values are
// logged and skipped, nothing stops. Input: a split point (first two bytes), then the category
// file's bytes up to it and the reverb file's after it.

#include "Base/Rtl/Handle.h"
#include "Base/Services/Profile.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndSound.h"
#include "fuzz/FuzzInputFile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static const FuzzInputFile s_categories("FuzzSndFilesCategories");
static const FuzzInputFile s_reverb("FuzzSndFilesReverb");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t split = (size_t)(data[0] | (data[1] << 8));
    data += 2;
    size -= 2;
    split = split < size ? split : size;
    s_categories.Write(data, split);
    s_reverb.Write(data + split, size - split);

    SndSetDeviceOption(SND_DEVICE_MUTE);
    SndLoadCategories(s_categories.Path());
    SndLoadReverbPresets(s_reverb.Path());
    SndInitialize(1);
    Check(SndIsOn());
    // Every category read plays a request, which finds no file; the values the file gave
    // must leave every sound type and attenuation in range.
    for (unsigned i = 0; i < SndCategoryCount() && i < 64; ++i) {
        SndCategory* category = SndCategoryAt(i);
        Check(category->soundType < SND_NUM_TYPES && category->mode3d <= 2);
        Check(category->volume >= SND_ATTENUATION_SILENT && category->volume <= 0);
        SoundParams params = {};
        params.flags = SND_FLAG_CATEGORY;
        params.categoryId = category->id;
        params.attenuation = SndComputeAttenuation(&params);
        Check(params.attenuation >= SND_ATTENUATION_SILENT && params.attenuation <= 0);
        HSound sound = SndCreate(u"/nonexistent/FuzzSndFiles.mp3", &params);
        HandleClose(sound);
    }
    for (int i = 0; i < 3; ++i)
        SndUpdate();
    SndResetState();
    SndSetDeviceOption(SND_DEVICE_AUTO);
    Check(SndCategoryCount() == 0 && SndGetReverbPresetCount() == 0);
    s_categories.Remove();
    s_reverb.Remove();
    return 0;
}
