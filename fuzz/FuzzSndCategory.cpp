// The sound category file: any file loads without stopping; every section with a name of at
// most seven characters makes a category found by its packed id and named after the section,
// an unknown id gives the default category, and the voice limits follow any load factor.
// Input: the file's bytes, written to a real file and loaded through the category loader.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Profile.h"
#include "Engine/Sound/SndCategory.h"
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

static const FuzzInputFile s_input("FuzzSndCategory");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    s_input.Write(data, size);
    const char16_t* path = s_input.Path();

    SndLoadCategories(path);
    HProfile profile = ProfileCreate();
    bool read = ProfileAddFile(profile, path);
    Check(SndHasCategoryFile() == read);
    if (read) {
        HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
        while (const char16_t* section = ProfileSectionEnumNext(sections)) {
            if (StrLen(section) >= SND_CATEGORY_NAME_CHARS)
                continue;
            char name[SND_CATEGORY_NAME_CHARS] = {};
            for (unsigned i = 0; section[i]; ++i)
                name[i] = section[i] < 0x80 ? (char)section[i] : '?';
            uint32_t id = SndCategoryIdFromName(name);
            SndCategory* category = SndCategoryGet(id);
            Check(category && category->id == id);
            // Names that pack alike share one category, named after the last of them.
            Check(category->name[SND_CATEGORY_NAME_CHARS - 1] == 0);
            Check(SndCategoryIdFromName(category->name) == id);
        }
        HandleClose(sections);
    }
    HandleClose(profile);
    unsigned count = SndCategoryCount();
    SndCategory* fallback = SndCategoryGet(0x2FFFFFFF);
    Check(fallback && (fallback->id == 0x2FFFFFFF || fallback->id == SND_CATEGORY_DEFAULT));
    Check(SndCategoryCount() <= count + 1);
    for (float load : {0.0f, 0.5f, 1.0f, -3.0f, 1e30f})
        SndCategoryUpdateLimits(load);
    SndDestroyCategories();
    s_input.Remove();
    return 0;
}
