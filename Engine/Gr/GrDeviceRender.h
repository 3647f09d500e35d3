#pragma once
// Model drawing submission: a list of models becomes draw batches in the device's drawing
// queue. Every model is queued into the 17 sort groups, whose submodels are then sorted by
// the rule of their group, lit and written out as batches that the driver draws in order.

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"

enum : uint32_t {
    GR_RENDER_KEEP_DISTANCES = 0x1,  // reuse the previous call's per-key distances
};

enum : uint32_t {
    GR_SORT_TYPE_NONE = 0,        // group 0: never drawn
    GR_SORT_TYPE_BY_KEY = 1,      // front to back by shader, then material
    GR_SORT_TYPE_BACK_TO_FRONT = 2,
    GR_SORT_TYPE_BY_STATE = 3,
};

enum : uint32_t {
    GR_SHADER_LIT = 0x80000,        // the shader uses the lit colour
    GR_MATERIAL_HALF_COLOR = 0x2000,  // the colour is drawn at half intensity
};

// Opens the frame and a sub-frame; flags as for the model queueing, plus
// GR_RENDER_KEEP_DISTANCES.
void GrDeviceRenderModels(HGrDevice device, uint32_t count, const HGrModel* models, uint32_t flags);

// The steps after the queueing, on filled groups: per-key distances, sorting, light binding
// and the batches, walking the groups 1 to 16 in order as one sequence.
void IGrDeviceRenderGroups(CGrDevice* device, TArray<GrSubmodel*> groups[GR_SORTS], uint32_t flags);
uint32_t IGrDeviceRenderGetSortType(uint32_t sortGroup);
// Whether a goes before b in a group of the sort type, by the current per-key distances.
bool IGrDeviceRenderPrecedes(uint32_t sortType, const GrSubmodel* a, const GrSubmodel* b);
// The in-place sort of one group.
void IGrDeviceRenderSort(GrSubmodel** items, uint32_t count, uint32_t sortType);
// The nearest distance of a shader id or material id in the last call (+infinity when unseen).
float IGrDeviceRenderGetShaderDistance(uint32_t shaderId);
float IGrDeviceRenderGetMaterialDistance(uint32_t materialId);
