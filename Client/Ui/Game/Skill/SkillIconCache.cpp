#include "Client/Ui/Game/Skill/SkillIconCache.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrTextureFile.h"

#include <vector>

struct SkillIcon {
    uint32_t fileId;
    HGrTexture texture;
};

struct SkillIconCache {
    unsigned refs = 0;
    std::vector<SkillIcon> icons;  // least recently used first
};
static SkillIconCache* s_cache;

void SkillIconCacheAddRef() {
    if (!s_cache)
        s_cache = new SkillIconCache;
    ++s_cache->refs;
}

static void Free(SkillIcon& icon) {
    if (icon.texture)
        HandleClose(icon.texture);
}

void SkillIconCacheRelease() {
    ASSERT(s_cache && s_cache->refs);
    if (--s_cache->refs)
        return;
    for (SkillIcon& icon : s_cache->icons)
        Free(icon);
    delete s_cache;
    s_cache = nullptr;
}

bool SkillIconCacheExists() {
    return s_cache != nullptr;
}

HGrTexture SkillIconCacheGet(uint32_t fileId) {
    ASSERT(s_cache);
    std::vector<SkillIcon>& icons = s_cache->icons;
    for (size_t i = 0; i < icons.size(); ++i)
        if (icons[i].fileId == fileId) {
            SkillIcon icon = icons[i];
            icons.erase(icons.begin() + (long)i);
            icons.push_back(icon);
            return icon.texture;
        }
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    icons.push_back({fileId, GrTextureCreateFromFile(path, 0)});
    return icons.back().texture;
}

void SkillIconCachePreload(unsigned count, const uint32_t* fileIds) {
    for (unsigned i = 0; i < count; ++i)
        SkillIconCacheGet(fileIds[i]);
}

void SkillIconCacheTrim(unsigned count) {
    ASSERT(s_cache);
    std::vector<SkillIcon>& icons = s_cache->icons;
    while (icons.size() > count) {
        Free(icons.front());
        icons.erase(icons.begin());
    }
}

unsigned SkillIconCacheCount() {
    return s_cache ? (unsigned)s_cache->icons.size() : 0;
}
