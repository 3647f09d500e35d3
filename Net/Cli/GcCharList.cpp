#include "Net/Cli/GcCharList.h"

#include "Base/Rtl/Log.h"

#include <string.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

uint64_t s_comparisons;

struct NameEqual {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        ++s_comparisons;
        return a == b;
    }
};

std::vector<GcCharacter> s_characters;
std::unordered_map<std::u16string, unsigned, std::hash<std::u16string>, NameEqual> s_byName;
bool s_fullLogged;

std::u16string Key(const char16_t* name) {
    unsigned n = 0;
    while (n < GC_CHAR_NAME_CHARS && name[n])
        ++n;
    return std::u16string(name, n);
}

std::u16string StoredKey(const GcCharacter& c) {
    char16_t name[GC_CHAR_NAME_CHARS];
    memcpy(name, c.bytes + GC_CHAR_OFFSET_NAME, sizeof(name));
    return Key(name);
}

// As stored: cut to fit with its terminator.
void PutName(GcCharacter* c, const char16_t* name) {
    char16_t stored[GC_CHAR_NAME_CHARS] = {};
    for (unsigned i = 0; i + 1 < GC_CHAR_NAME_CHARS && name[i]; ++i)
        stored[i] = name[i];
    memcpy(c->bytes + GC_CHAR_OFFSET_NAME, stored, sizeof(stored));
}

}  // namespace

GcCharacter* GcCharListFind(const char16_t* name) {
    auto found = s_byName.find(Key(name));
    return found == s_byName.end() ? nullptr : &s_characters[found->second];
}

GcCharacter* GcCharListFindOrAdd(const char16_t* name) {
    if (GcCharacter* c = GcCharListFind(name))
        return c;
    if (s_characters.size() >= GC_CHARACTERS_MAX) {
        if (!s_fullLogged)
            LogWrite(LOG_TYPE_ERROR, "The account lists more than %u characters: the rest are left out",
                     GC_CHARACTERS_MAX);
        s_fullLogged = true;
        return nullptr;
    }
    GcCharacter c = {};
    PutName(&c, name);
    s_byName.emplace(StoredKey(c), (unsigned)s_characters.size());
    s_characters.push_back(c);
    return &s_characters.back();
}

GcCharacter* GcCharListRename(const char16_t* oldName, const char16_t* newName) {
    auto found = s_byName.find(Key(oldName));
    if (found == s_byName.end())
        return nullptr;
    unsigned index = found->second;
    s_byName.erase(found);
    PutName(&s_characters[index], newName);
    // A name already listed keeps its first holder, as a search in list order would find.
    auto [at, added] = s_byName.emplace(StoredKey(s_characters[index]), index);
    if (!added && at->second > index)
        at->second = index;
    return &s_characters[index];
}

void GcCharListClear() {
    s_characters.clear();
    s_byName.clear();
    s_fullLogged = false;
    s_comparisons = 0;
}

unsigned GcCharListCount() {
    return (unsigned)s_characters.size();
}

GcCharacter* GcCharListAt(unsigned index) {
    return index < s_characters.size() ? &s_characters[index] : nullptr;
}

uint64_t IGcCharListComparisons() {
    return s_comparisons;
}
