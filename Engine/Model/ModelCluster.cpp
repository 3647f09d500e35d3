#include "Engine/Model/ModelCluster.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelLoad.h"

#include <vector>

namespace {

constexpr uint32_t GR_MATERIAL_DISABLE_CULLING = 0x80;
constexpr uint32_t CLUSTER_LAYER_FLAGS = 0x40000;
constexpr uint32_t CLUSTER_LAYER_OP = 7;
constexpr uint32_t CLUSTER_TEX_COORD_SETS = 0x300;

struct TextureEntry {
    const char16_t* basePath;
    unsigned folderLength;
    const char16_t* name;
};

bool HasContent(const ModelGeometry* g) {
    return g->m_geoCount || g->cloudCount || g->m_clothCount || g->m_lightningSystemCount || g->m_streakSystemCount;
}

ModelGeometry* LoadGeometry(const char16_t* fileName) {
    ModelGeometry* g = nullptr;
    HFile file = nullptr;
    ModelFileLoad(fileName, &g, nullptr, &file);
    if (!file)
        return nullptr;
    HandleClose(file);
    if (!g)
        return nullptr;
    ModelFileDataAddRef(g);
    if (!HasContent(g)) {
        ModelFileDataRelease(g, true);
        return nullptr;
    }
    return g;
}

// One geoset and one material, a plain material table, and for a layered material a plain
// first layer that draws its texture as it stands.
bool Usable(const ModelGeometry* g) {
    const ModelLayeredMtls& layered = g->m_layeredMtls;
    if (g->m_geoCount != 1 || layered.mtlCount + g->m_binaryMtls.mtlCount != 1 || layered.slotModeFlag ||
        g->m_binaryMtls.slotModeFlag)
        return false;
    if (!layered.mtlCount)
        return true;
    const ModelLayeredMtl& mtl = layered.mtls[0];
    return !(mtl.flags & ~GR_MATERIAL_DISABLE_CULLING) && mtl.shaderCount && layered.shaders[1] &&
           !(layered.shaders[1][0] & ~CLUSTER_LAYER_FLAGS) && layered.shaders[5][0] == CLUSTER_LAYER_OP;
}

void LogName(const char* format, const char16_t* fileName) {
    char name[MODEL_PATH_MAX * 3];
    ModelFilePrintName(fileName, name, sizeof(name));
    LogWrite(LOG_TYPE_ERROR, format, name, "(undefined)");
}

}  // namespace

void GetClusterInfo(uint32_t fileNameCount, const char16_t* const* fileNames, HGrGeoset* geosets,
                    uint32_t* textureCount, uint32_t* textureIndices, HGrTexture* textures, uint32_t* clusterFlags) {
    ASSERT_MSG(fileNameCount, "fileNameCount");
    ASSERT_MSG(fileNames, "fileNames");
    ASSERT_MSG(geosets, "geosets");
    ASSERT_MSG(textureIndices, "textureIndices");
    ASSERT_MSG(textures, "textures");
    ASSERT_MSG(clusterFlags, "clusterFlags");
    ASSERT_MSG(textureCount, "textureCount");

    std::vector<ModelGeometry*> loaded(fileNameCount);
    for (uint32_t i = 0; i < fileNameCount; ++i)
        loaded[i] = LoadGeometry(fileNames[i]);

    std::vector<TextureEntry> entries;
    for (uint32_t i = 0; i < fileNameCount; ++i) {
        // A file that is missing or fails the checks gets no geoset and no flags: callers would
        // otherwise read what was never written.
        geosets[i] = nullptr;
        textureIndices[i] = 0;
        clusterFlags[i] = 0;
        ModelGeometry* g = loaded[i];
        if (!g)
            continue;
        if (!Usable(g)) {
            LogName("Model: GetClusterInfo failed on '%s' %s", fileNames[i]);
            continue;
        }
        if (g->m_layeredMtls.mtlCount && !(g->m_layeredMtls.mtls[0].flags & GR_MATERIAL_DISABLE_CULLING)) {
            char name[MODEL_PATH_MAX * 3];
            ModelFilePrintName(fileNames[i], name, sizeof(name));
            LogWrite(LOG_TYPE_PERF, "ClusterModel '%s' doesn't use GR_MATERIAL_DISABLE_CULLING", name);
        }
        if (!g->m_grGeosets && !IModelMakeGeosets(g)) {
            LogName("Model: GetClusterInfo failed on '%s' %s", fileNames[i]);
            continue;
        }
        geosets[i] = HandleDuplicate(g->m_grGeosets[0]);

        const char16_t* texture = g->texturePaths.count ? g->texturePaths.names[0] : nullptr;
        TextureEntry entry = {texture, 0, texture};
        if (texture) {
            entry.basePath = PathIsRelative(texture) ? fileNames[i] : texture;
            entry.folderLength = (unsigned)(PathFindFileName(entry.basePath) - entry.basePath);
        }
        uint32_t index = (uint32_t)entries.size();
        for (uint32_t k = 0; k < entries.size(); ++k) {
            const TextureEntry& e = entries[k];
            const bool sameName = (!e.name && !texture) || (e.name && texture && !StrCmpI(e.name, texture));
            if (sameName && e.folderLength == entry.folderLength &&
                (!entry.folderLength || !StrCmpI(e.basePath, entry.basePath, entry.folderLength))) {
                index = k;
                break;
            }
        }
        if (index == entries.size()) {
            entries.push_back(entry);
            HGrTexture made = nullptr;
            if (texture) {
                if (entry.folderLength) {
                    char16_t folder[MODEL_PATH_MAX], path[MODEL_PATH_MAX];
                    PathGetFolder(folder, entry.basePath, MODEL_PATH_MAX);
                    PathCombine(path, MODEL_PATH_MAX, folder, texture);
                    made = GrTextureCreateFromFile(path, 2);
                } else {
                    made = GrTextureCreateFromFile(texture, 2);
                }
            }
            textures[index] = made;
        }
        textureIndices[i] = index;
        ModelFileGeoset h;
        memcpy(&h, g->m_geoHdrs.records[0], sizeof(h));
        clusterFlags[i] = ((g->m_geometryFlags & MODEL_GEOMETRY_FLAG_CLASS_1000) ? (uint32_t)MODEL_CLUSTER_FLAG_CLASS_1000 : 0u) |
                          ((h.vertexFormat & CLUSTER_TEX_COORD_SETS) ? (uint32_t)MODEL_CLUSTER_FLAG_TEX_COORDS : 0u);
    }
    *textureCount = (uint32_t)entries.size();
    for (uint32_t k = (uint32_t)entries.size(); k < fileNameCount; ++k)
        textures[k] = nullptr;
    for (ModelGeometry* g : loaded)
        if (g)
            ModelFileDataRelease(g, true);
}
