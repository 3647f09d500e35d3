#pragma once
// Ground-cover clusters: the level-0 props of each 4 x 4 block of level-0 chunks drawn as
// one combined model, every level-0 model's texture packed into one atlas.

#include "Engine/Services/Rect.h"

#include <stdint.h>

struct ZoneComponent;
struct ZoneMap;
struct ZoneCluster;

constexpr uint8_t CLUSTER_FLAG_ANIMATED = 0x01;
constexpr uint8_t CLUSTER_FLAG_MULTITEXTURED = 0x02;
constexpr unsigned ZONE_ATLAS_CLASS_MAX = 16;

struct ZoneAtlasSize {
    uint32_t width, height;
};

// Positions for textures of the given sizes in an atlas of *atlas; a size that is not square
// or twice as wide, from 8 to 512 texels, counts as 8 x 8. False (logged, every position 0 0,
// a 2048 x 2048 atlas) when the textures do not fit; no textures give a 0 x 0 atlas.
bool ZoneAtlasPack(const ZoneAtlasSize* sizes, unsigned count, ZoneAtlasSize* positions, ZoneAtlasSize* atlas);

// The atlas and cluster model records of every level-0 model of the loaded definitions.
void ZoneClustersBuildAtlas(ZoneComponent* zones);
// The cluster of a 4 x 4 block of level-0 chunks, from its chunks inside the window; the
// cluster's old model is released first. With its terrain chunk's light map on a device that
// runs shaders the cluster is multitextured (and sways when one of its models is animated);
// otherwise it takes the atlas alone.
void ZoneClusterBuild(ZoneComponent* zones, const RectI& block, ZoneCluster* cluster);
void ZoneClusterRelease(ZoneCluster* cluster);
void ZoneClustersReleaseAll(ZoneMap* map);
// Alpha from the distance to the stored camera.
void ZoneClusterFade(const ZoneMap* map, ZoneCluster* cluster);
// Texture transform 0 of a multitextured cluster: camera space to its light map's coordinates.
void ZoneClusterLightTransform(ZoneCluster* cluster);
// The animation phase into the swaying materials' constant "znAfs", every frame.
void ZoneClustersSetPhase(ZoneMap* map);
