// Form files: any file loads without stopping, and every form it yields applies to a small
// frame tree whose children bear the form's control names, with region nodes beside them;
// layout passes then run at the form's size, at a tiny size and after a reset on an empty
// screen. Nothing may stop or read out of bounds.
// Input: the file's bytes, written to a real file and loaded through the form loader.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Profile.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayoutRegion.h"
#include "fuzz/FuzzInputFile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

// Children of one window at most, so that a huge section stays quick.
constexpr unsigned MAX_CONTROLS = 24;

static void Check(bool condition) {
    if (!condition)
        abort();
}

static const FuzzInputFile s_input("FuzzFrameForm");

static void ApplyForm(HProfile profile, const char16_t* section) {
    Check(FrameIsValid(1));
    uint32_t window = FrameCreate(0, 0, 1, nullptr, 0, nullptr);
    FrameSetRect(window, {10, 20}, {300, 200});
    FrameLayoutPass();
    unsigned count = 0;
    HProfKeyEnum keys = ProfileKeyEnumCreate(profile, section);
    while (const char16_t* key = ProfileKeyEnumNext(keys)) {
        if (count == MAX_CONTROLS)
            break;
        uint32_t hash = StrHashI(key);
        FrameCreate(window, (hash & 1) ? FRAME_STYLE_SIZE_PARENT : 0, count + 1, nullptr, 0, key);
        // Region nodes for some children: flags and anchors from the name's hash.
        if (hash & 2)
            FrameLayoutAddNode(window, count + 1, hash & 0x4F00FFF, (hash & 4) ? FRAME_LAYOUT_ANCHOR_PREVIOUS : 1);
        ++count;
    }
    HandleClose(keys);
    // A child bound by code, as FrameRegisterForm binds them.
    FrameCreate(window, 0, 0x7FFF, nullptr, 0, nullptr);
    FrameSetForm(window, section);
    FrameLayoutPass();
    FrameSetSize(window, {1, 1});
    FrameLayoutPass();
    FrameSetRect(window, {-500, 700}, {2000, 1500});
    FrameLayoutPass();
    FrameGetDesiredSize(window);
    FrameDestroy(window);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    s_input.Write(data, size);
    const char16_t* path = s_input.Path();

    IFrameCreateRoot();
    IFrameSetScreenSize(640, 480);
    IFrameSetUnitsPerPixel(1);
    FrameLayoutPass();
    FrameLoadForms(path);

    HProfile profile = ProfileCreate();
    if (ProfileAddFile(profile, path)) {
        HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
        while (const char16_t* section = ProfileSectionEnumNext(sections))
            ApplyForm(profile, section);
        HandleClose(sections);
    }
    HandleClose(profile);
    // An empty screen: every scale and stretch meets a zero reference size.
    uint32_t window = FrameCreate(0, 0, 1, nullptr, 0, nullptr);
    FrameSetForm(window, u"");
    IFrameSetScreenSize(0, 0);
    FrameLayoutReset();
    FrameLayoutPass();

    IFrameDestroyRoot();
    IFrameReleaseIds();
    IFrameFormShutdown();
    s_input.Remove();
    return 0;
}
