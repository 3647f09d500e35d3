#include "Engine/Model/ModelTex.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Model/ModelLoad.h"

static HGrTexture s_white;
static HGrTexture s_missing;

HGrTexture ModelTexGetWhite() {
    if (!s_white)
        s_white = GrBuildColorTexture(0xFFFFFFFF);
    return s_white;
}

HGrTexture ModelTexGetMissing() {
    if (!s_missing)
        s_missing = GrBuildColorTexture(MODEL_TEX_MISSING_COLOR);
    return s_missing;
}

void ModelTexShutdown() {
    HandleCloseOptional(s_white);
    HandleCloseOptional(s_missing);
    s_white = s_missing = nullptr;
}

void ModelTexturesAcquire(ModelGeometry* geometry, bool blitMaterials, const HGrTexture* blitTexs, uint32_t flags) {
    // Base textures load on first need; the blit sources come with the blit materials.
    (void)blitMaterials;
    (void)blitTexs;
    (void)flags;
    if (!geometry->m_baseTexs && geometry->texturePaths.count)
        geometry->m_baseTexs.reset(new HGrTexture[geometry->texturePaths.count]());
}

HGrTexture ModelTexGetBase(ModelGeometry* geometry, uint32_t pathIndex) {
    if (pathIndex >= geometry->texturePaths.count || !geometry->m_baseTexs)
        return ModelTexGetMissing();
    HGrTexture& slot = geometry->m_baseTexs[pathIndex];
    if (!slot) {
        const char16_t* name = geometry->texturePaths.names[pathIndex];
        char16_t path[MODEL_PATH_MAX];
        unsigned stream = 0;
        // A relative name of a model file by path lies in the model's folder.
        if (!ExtractArchiveFileId(geometry->name, &stream) && PathIsRelative(name)) {
            char16_t folder[MODEL_PATH_MAX];
            PathGetFolder(folder, geometry->name, MODEL_PATH_MAX);
            PathCombine(path, MODEL_PATH_MAX, folder, name);
        } else {
            StrCopy(path, name, MODEL_PATH_MAX);
        }
        slot = GrTextureCreateFromFile(path, 0);
        if (!slot)
            slot = HandleDuplicate(ModelTexGetMissing());
    }
    return slot;
}

void ModelTexReleaseGeometry(ModelGeometry* geometry) {
    if (geometry->m_baseTexs)
        for (uint32_t i = 0; i < geometry->texturePaths.count; ++i)
            HandleCloseOptional(geometry->m_baseTexs[i]);
    geometry->m_baseTexs.reset();
}

static int s_fullTextures;

void ModelForceFullTextures(bool on) {
    s_fullTextures += on ? 1 : -1;
}

int ModelGetFullTexturesCount() {
    return s_fullTextures;
}
