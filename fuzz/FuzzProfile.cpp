// Profile texts from files: parsing any text must end cleanly, the typed getters must answer,
// and a profile that saves must read back with the same sections, keys and values (trailing
// empty values aside, which the saved form drops), and so must that reading saved again.
// Input: little-endian 16-bit units after the byte order mark.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Profile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static HProfile Parse(const char16_t* text, unsigned chars) {
    HProfile profile = ProfileCreate();
    ProfileAddText(profile, text, chars);
    return profile;
}

// Values up to the last non-empty one; the saved form cannot tell trailing empty ones.
static unsigned UsedValues(HProfile profile, const char16_t* section, const char16_t* key) {
    unsigned count = ProfileGetValueCount(profile, section, key);
    while (count && !ProfileGetString(profile, section, key, nullptr, count - 1))
        --count;
    return count;
}

// Key names the format cannot write back: one that the end of the text left with trailing
// whitespace, and one that began right after a section's bracket with a semicolon.
static bool KeyCanBeSaved(const char16_t* key) {
    unsigned chars = StrLen(key);
    if (chars && (key[chars - 1] == ' ' || key[chars - 1] == '\t'))
        return false;
    return key[0] != ';';
}

static bool AllKeysCanBeSaved(HProfile profile) {
    bool all = true;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
        HProfKeyEnum keys = ProfileKeyEnumCreate(profile, section);
        while (const char16_t* key = ProfileKeyEnumNext(keys))
            all = all && KeyCanBeSaved(key);
        HandleClose(keys);
    }
    HandleClose(sections);
    return all;
}

static void CheckSameProfiles(HProfile a, HProfile b) {
    HProfSectionEnum sectionsA = ProfileSectionEnumCreate(a);
    HProfSectionEnum sectionsB = ProfileSectionEnumCreate(b);
    for (;;) {
        const char16_t* section = ProfileSectionEnumNext(sectionsA);
        const char16_t* sectionB = ProfileSectionEnumNext(sectionsB);
        Check(!section == !sectionB);
        if (!section)
            break;
        Check(!StrCmp(section, sectionB));
        HProfKeyEnum keys = ProfileKeyEnumCreate(a, section);
        while (const char16_t* key = ProfileKeyEnumNext(keys)) {
            unsigned count = UsedValues(a, section, key);
            Check(UsedValues(b, section, key) == count);
            for (unsigned i = 0; i < count; ++i) {
                const char16_t* value = ProfileGetString(a, section, key, u"", i);
                Check(!StrCmp(value, ProfileGetString(b, section, key, u"", i)));
                ProfileGetInt(a, section, key, 0, i);
                ProfileGetUnsigned(a, section, key, 0, i);
                ProfileGetFloat(a, section, key, 0.0f, i);
            }
        }
        HandleClose(keys);
    }
    HandleClose(sectionsA);
    HandleClose(sectionsB);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned count = (unsigned)(size / 2);
    TArray<char16_t> text;
    text.SetCount(count + 1);
    text[0] = PROFILE_BYTE_ORDER_MARK;
    for (unsigned i = 0; i < count; ++i)
        text[i + 1] = (char16_t)(data[2 * i] | data[2 * i + 1] << 8);

    HProfile first = Parse(text.Ptr(), text.Count());
    TArray<char16_t> saved;
    if (ProfileSaveText(first, &saved)) {
        HProfile second = Parse(saved.Ptr(), saved.Count());
        if (AllKeysCanBeSaved(first))
            CheckSameProfiles(first, second);
        TArray<char16_t> again;
        Check(ProfileSaveText(second, &again));
        HProfile third = Parse(again.Ptr(), again.Count());
        CheckSameProfiles(second, third);
        HandleClose(third);
        HandleClose(second);
    }
    HandleClose(first);
    return 0;
}
