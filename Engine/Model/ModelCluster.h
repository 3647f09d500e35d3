#pragma once
// Cluster models: small model files that the ground cover draws by the thousand itself. One
// call hands out, per file, its one geoset, the index of its texture among the distinct
// textures of the call, and its cluster flags.

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// Cluster flags.
enum : uint32_t {
    MODEL_CLUSTER_FLAG_CLASS_1000 = 0x1,  // the geometry's class flag 0x1000
    MODEL_CLUSTER_FLAG_TEX_COORDS = 0x2,  // the geoset has a second or third texture coordinate set
};

// The four arrays have fileNameCount entries. geosets[i] receives a new reference to file i's
// geoset (null when the file is missing or unusable), textureIndices[i] its texture's index
// (0 for such a file) and clusterFlags[i] its flags (0 for such a file); textures[0 ..] get
// one new texture per distinct texture (null when the name gives none), the rest null, and
// textureCount their number. Unusable files are logged.
void GetClusterInfo(uint32_t fileNameCount, const char16_t* const* fileNames, HGrGeoset* geosets,
                    uint32_t* textureCount, uint32_t* textureIndices, HGrTexture* textures, uint32_t* clusterFlags);
