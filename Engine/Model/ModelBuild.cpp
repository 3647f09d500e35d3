#include "Engine/Model/ModelBuild.h"

#include "Engine/Gr/GrBuild.h"

constexpr float MODEL_PLACEHOLDER_RADIUS = 36.0f;
constexpr float MODEL_PLACEHOLDER_HEIGHT = 72.0f;
constexpr uint32_t MODEL_PLACEHOLDER_RINGS = 4;
constexpr uint32_t MODEL_PLACEHOLDER_COLOR = 0xFFFFFFFF;

HGrModel ModelBuildPlaceholder() {
    HGrMaterial material = GrBuildColorMaterial(MODEL_PLACEHOLDER_COLOR);
    // The world's up is -z: the cylinder rises from the position.
    HGrModel model = GrBuildCylinderModel({0, 0}, MODEL_PLACEHOLDER_RADIUS, {-MODEL_PLACEHOLDER_HEIGHT, 0},
                                          MODEL_PLACEHOLDER_RINGS, material);
    HandleClose(material);
    return model;
}
