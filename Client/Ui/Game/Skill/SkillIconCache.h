#pragma once
// The skill-icon texture cache shared by every window that shows skill images: textures by
// icon file id, made on first use, kept while the cache lives; reference-counted by its
// users (the game frame takes one for its life).

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrTexture;

void SkillIconCacheAddRef();
void SkillIconCacheRelease();
bool SkillIconCacheExists();
// Loads those icons ahead of use.
void SkillIconCachePreload(unsigned count, const uint32_t* fileIds);
// The icon's texture (the cache keeps the reference); the cache must exist.
HGrTexture SkillIconCacheGet(uint32_t fileId);
// Keeps at most count icons, the most recently used.
void SkillIconCacheTrim(unsigned count);
unsigned SkillIconCacheCount();
