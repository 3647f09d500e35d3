#include "Engine/Gr/GrModel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeometry.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrGeosetIntersect.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

constexpr uint32_t END = GR_MODEL_NO_SLOT;  // closes a program section
constexpr float BAD_TRANSLATION = 1e6f;
constexpr uint32_t COLOR_WHITE = 0xFFFFFFFF;

// One list per device index, grown on demand; the lists keep their storage across frames.
static TArray<TArray<CGrModel*>> s_renderLists;
// Scratch of the combiner build and of geometry changes, kept for the run.
static TArray<int64_t> s_bestKey;
static TArray<uint32_t> s_lowestPart;
static TArray<uint32_t> s_groupTransforms;
static TArray<const uint32_t*> s_groupParts;
static TArray<GrMatrix> s_savedParts;
static uint32_t s_badTransforms;

// ---------------------------------------------------------------------------------------
// Object and handle

CGrModel::CGrModel()
    : m_cachedCount(0), m_renderRefCount(0), m_category(0), m_combinedDirty(0), m_frustum(nullptr),
      m_lightZone(nullptr), m_privateLightZone(nullptr), m_debugId(0) {
    IGrIdObjectAssignId(this, DDI_ID_MODEL);
}

static void ReleaseGeometry(GrSubmodel* submodel) {
    if (submodel->m_provider)
        submodel->m_provider->DecRef();
    if (submodel->m_geoset)
        submodel->m_geoset->DecRef();
    if (submodel->m_rayGeoset)
        submodel->m_rayGeoset->DecRef();
    submodel->m_provider = nullptr;
    submodel->m_geoset = submodel->m_rayGeoset = nullptr;
}

CGrModel::~CGrModel() {
    if (m_renderRefCount) {
        LogWrite(LOG_TYPE_ERROR, "Model 0x%x closed while queued for render.\n", m_debugId);
        AssertFail("Model closed while in render queue", ASSERT_FILE, __LINE__);
    }
    if (m_cachedCount) {
        LogWrite(LOG_TYPE_ERROR, "Model 0x%x closed while cached.\n", m_debugId);
        AssertFail("Model closed while cached", ASSERT_FILE, __LINE__);
    }
    for (unsigned i = m_submodel.Count(); i-- > 0;) {
        GrSubmodel& submodel = m_submodel[i];
        if (submodel.m_material)
            submodel.m_material->DecRef();
        ReleaseGeometry(&submodel);
    }
    if (m_frustum)
        IGrTransformReleaseFrustum(m_frustum);
    if (m_lightZone)
        m_lightZone->DecRef();
    if (m_privateLightZone)
        m_privateLightZone->DecRef();
}

CGrModel* IGrModelGet(HGrModel model) {
    CGrIdObject* ptr = static_cast<CGrIdObject*>(HandleGetObject(model, GR_MODEL_ACCESS_KEY));
    ASSERT(ptr);
    constexpr uint32_t type = DDI_ID_MODEL;
    if (ptr->m_type != type) {
        LogWrite(LOG_TYPE_ERROR, "Unexpected type on id object.  Expected %u, got %u.\n", type, ptr->m_type);
        AssertFail("ptr->m_type == type", ASSERT_FILE, __LINE__);
    }
    return static_cast<CGrModel*>(ptr);
}

static HGrModel MakeHandle(CGrModel* model) {
    if (!model)
        return nullptr;
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
    model->DecRef();
    return handle;
}

static void CheckNotQueued(const CGrModel* model) {
    if (model->m_renderRefCount)
        AssertFail("m_renderRefCount == 0", ASSERT_FILE, __LINE__);
}

static GrSubmodel& Submodel(CGrModel* model, uint32_t index) {
    ASSERT(index < model->m_submodel.Count());
    return model->m_submodel[index];
}

// ---------------------------------------------------------------------------------------
// Group tables

namespace {

struct GroupTable {
    uint32_t groupCount;
    const uint32_t* transformCounts;
    const uint32_t* parts;  // flat: each group's part indices in turn
    uint32_t partListCount;
    uint32_t partCount;  // the largest part index + 1
};

}  // namespace

static GroupTable GetGroupTable(const GrSubmodel& submodel) {
    GroupTable table;
    if (submodel.m_geoset) {
        const CIGrGeoset* geoset = submodel.m_geoset;
        table.groupCount = IGrGeosetGetGroupCount(geoset);
        IGrGeosetGetGroupTransforms(geoset, &table.transformCounts, &table.parts);
        table.partListCount = geoset->m_data->m_groupTransformIndex.Count();
        table.partCount = IGrGeosetGetTransformCount(geoset);
    } else {
        const CIGrGeometry* provider = submodel.m_provider;
        table.groupCount = provider->m_groupCount;
        IGrGeometryGetGroupTransforms(provider, &table.transformCounts, &table.parts);
        table.partListCount = provider->m_groupTransformIndex.Count();
        table.partCount = provider->m_transformCount;
    }
    return table;
}

// Model data decides the tables: a group that means no or more than four part matrices, or a
// part list shorter than the groups ask for, is refused.
static bool GroupTableValid(const GrSubmodel& submodel) {
    GroupTable table = GetGroupTable(submodel);
    uint64_t listed = 0;
    for (uint32_t group = 0; group < table.groupCount; ++group) {
        uint32_t count = table.transformCounts[group];
        if (!count || count > GR_MODEL_GROUP_TRANSFORMS) {
            LogWrite(LOG_TYPE_ERROR, "Model geometry group %u has %u part transforms; 1 to %u are possible.", group,
                     count, GR_MODEL_GROUP_TRANSFORMS);
            return false;
        }
        listed += count;
    }
    if (listed > table.partListCount) {
        LogWrite(LOG_TYPE_ERROR, "Model geometry lists %u part transforms for groups that need %llu.",
                 table.partListCount, (unsigned long long)listed);
        return false;
    }
    // The combiner sizes its tables by the largest part index, so an index from the data must
    // stay within reason (and within the count, which wraps at the largest index).
    for (uint64_t i = 0; i < listed; ++i) {
        uint32_t part = table.parts[i];
        if (part >= table.partCount || part >= GR_MODEL_PARTS) {
            LogWrite(LOG_TYPE_ERROR, "Model geometry names part transform %u; below %u are possible.", part,
                     table.partCount < GR_MODEL_PARTS ? table.partCount : GR_MODEL_PARTS);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Combiner

static void CombinerBuild(CGrModel* model) {
    unsigned submodels = model->m_submodel.Count();
    TArray<uint32_t>& offset = model->m_combinedOffset;
    offset.SetCount(submodels + 1);
    offset[0] = 0;
    uint32_t partCount = 0;
    for (unsigned i = 0; i < submodels; ++i) {
        GroupTable table = GetGroupTable(model->m_submodel[i]);
        offset[i + 1] = offset[i] + table.groupCount;
        partCount = table.partCount > partCount ? table.partCount : partCount;
    }
    uint32_t range = offset[submodels];
    if (!range)
        AssertFail("combinedTransformRange", ASSERT_FILE, __LINE__);

    // Each part goes to the group with the fewest transforms; among equals the later one.
    s_groupTransforms.SetCount(range);
    s_groupParts.SetCount(range);
    s_bestKey.SetCount(partCount);
    TArray<uint32_t>& map = model->m_worldToCombined;
    map.SetCount(partCount);
    for (uint32_t p = 0; p < partCount; ++p) {
        s_bestKey[p] = INT64_MAX;
        map[p] = GR_MODEL_NO_SLOT;
    }
    uint32_t references = 0;
    for (unsigned i = 0; i < submodels; ++i) {
        GroupTable table = GetGroupTable(model->m_submodel[i]);
        const uint32_t* parts = table.parts;
        for (uint32_t group = 0; group < table.groupCount; ++group) {
            uint32_t slot = offset[i] + group;
            uint32_t count = table.transformCounts[group];
            s_groupTransforms[slot] = count;
            s_groupParts[slot] = parts;
            int64_t key = ((int64_t)count << 24) - slot;
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t part = parts[k];
                ASSERT(part < partCount);
                if (key < s_bestKey[part]) {
                    s_bestKey[part] = key;
                    map[part] = slot;
                }
            }
            parts += count;
            references += count;
        }
    }

    // Single-transform groups take their part's matrix directly. A part of a larger group
    // keeps that group's slot when it is the group's lowest part (the mean overwrites it);
    // other parts, and parts no group references, get slots past the range.
    s_lowestPart.SetCount(range);
    for (uint32_t slot = 0; slot < range; ++slot)
        s_lowestPart[slot] = GR_MODEL_NO_SLOT;
    for (uint32_t p = partCount; p-- > 0;)
        if (map[p] != GR_MODEL_NO_SLOT)
            s_lowestPart[map[p]] = p;
    uint32_t direct = 0, extra = 0;
    for (uint32_t p = partCount; p-- > 0;) {
        uint32_t slot = map[p];
        if (slot != GR_MODEL_NO_SLOT && s_groupTransforms[slot] == 1) {
            ++direct;
            continue;
        }
        if (slot == GR_MODEL_NO_SLOT || s_lowestPart[slot] < p)
            map[p] = range + extra++;
    }
    uint32_t total = range + extra;
    if (range < direct)
        AssertFail("combinedTransformRange >= directPlacements", ASSERT_FILE, __LINE__);
    if (total < range)
        AssertFail("totalTransformCount >= combinedTransformRange", ASSERT_FILE, __LINE__);
    model->m_combinedTransform.Trim(0);
    model->m_combinedTransform.SetCountZero(total);

    uint32_t instructionCount = range + references - 2 * direct + 4;
    TArray<uint32_t>& program = model->m_combineProgram;
    program.SetCount(instructionCount);
    uint32_t instruction = 0;
    auto emit = [&](uint32_t word) {
        ASSERT(instruction < instructionCount);
        program[instruction++] = word;
    };
    for (uint32_t t = GR_MODEL_GROUP_TRANSFORMS; t >= 1; --t) {
        for (uint32_t slot = 0; slot < range; ++slot) {
            uint32_t transformCount = s_groupTransforms[slot];
            if (!transformCount)
                AssertFail("transformCount", ASSERT_FILE, __LINE__);
            if (transformCount > GR_MODEL_GROUP_TRANSFORMS)
                AssertFail("transformCount <= 4", ASSERT_FILE, __LINE__);
            if (transformCount != t)
                continue;
            const uint32_t* parts = s_groupParts[slot];
            if (t == 1 && map[parts[0]] == slot)
                continue;
            emit(slot);
            for (uint32_t k = 0; k < t; ++k)
                emit(map[parts[k]]);
        }
        emit(END);
    }
    if (instruction != instructionCount)
        AssertFail("instruction == instructionCount", ASSERT_FILE, __LINE__);

    model->m_combinedBound.SetCount(range);
    model->m_combinedTransformedBound.SetCount(range);
    model->m_dynasetToBound.Trim(0);
    for (unsigned i = 0; i < submodels; ++i) {
        const GrSubmodel& submodel = model->m_submodel[i];
        GrBound* bounds = model->m_combinedBound.Ptr() + offset[i];
        if (submodel.m_geoset) {
            IGrGeosetGetGroupBounds(submodel.m_geoset, bounds);
        } else {
            IGrGeometryGetGroupBounds(submodel.m_provider, bounds);
            model->m_dynasetToBound.Add({submodel.m_provider, offset[i]});
        }
        for (uint32_t slot = offset[i]; slot < offset[i + 1]; ++slot) {
            const GrBound& b = model->m_combinedBound[slot];
            model->m_combinedTransformedBound[slot] = {b.m_center.x, b.m_center.y, b.m_center.z, b.m_sphereRadius};
        }
    }
    model->m_combinedDirty = 1;
}

static bool PureTranslation(const GrMatrix& m) {
    return !(m.flags & (GR_MATRIX_ROTATION | GR_MATRIX_SCALE));
}

static void LogBadProgram(const CGrModel* model, uint32_t position) {
    const TArray<uint32_t>& program = model->m_combineProgram;
    uint32_t length = program.Count();
    LogWrite(LOG_TYPE_ERROR, "GrCombiner: Invalid combine instruction at %u of %u for model 0x%x", position, length,
             model->m_debugId);
    char line[128];
    bool window = length > 7;
    uint32_t first = window ? position : 0;
    uint32_t end = window ? (first + 8 < length ? first + 8 : length) : length;
    int used = snprintf(line, sizeof(line), "%s", window ? "GrCombiner: Instructions: " : "GrCombiner: All instructions: ");
    for (uint32_t i = first; i < end && used > 0 && (size_t)used < sizeof(line); ++i)
        used += snprintf(line + used, sizeof(line) - used, "%08x ", program[i]);
    LogWrite(LOG_TYPE_ERROR, "%s", line);
}

// Runs the four sections; false with the position of the first instruction that names a slot
// beyond the matrices (or runs past the program).
static bool RunProgram(CGrModel* model, uint32_t* badPosition) {
    const uint32_t* program = model->m_combineProgram.Ptr();
    uint32_t length = model->m_combineProgram.Count();
    GrMatrix* slots = model->m_combinedTransform.Ptr();
    uint32_t slotCount = model->m_combinedTransform.Count();
    static const float s_factor[GR_MODEL_GROUP_TRANSFORMS + 1] = {0, 1.0f, 0.5f, 0.33333334f, 0.25f};
    uint32_t position = 0;
    for (uint32_t sources = GR_MODEL_GROUP_TRANSFORMS; sources >= 1; --sources) {
        for (;;) {
            if (position >= length) {
                *badPosition = position;
                return false;
            }
            if (program[position] == END) {
                ++position;
                break;
            }
            if (length - position < sources + 1) {
                *badPosition = position;
                return false;
            }
            const uint32_t* record = program + position;
            for (uint32_t k = 0; k <= sources; ++k)
                if (record[k] >= slotCount) {
                    *badPosition = position;
                    return false;
                }
            GrMatrix result = slots[record[1]];
            if (sources > 1) {
                for (uint32_t k = 2; k <= sources; ++k) {
                    const GrMatrix& add = slots[record[k]];
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 4; ++c)
                            result.m[r][c] += add.m[r][c];
                    result.flags |= add.flags;
                }
                float factor = s_factor[sources];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c)
                        result.m[r][c] *= factor;
            }
            slots[record[0]] = result;
            position += sources + 1;
        }
    }
    return true;
}

static void CombinerUpdate(CGrModel* model) {
    if (!model->m_combinedDirty && !model->m_dynasetToBound.Count())
        AssertFail("m_combinedDirty || m_dynasetToBound.Count()", ASSERT_FILE, __LINE__);
    if (model->m_combinedDirty) {
        model->m_combinedDirty = 0;
        uint32_t position;
        if (!RunProgram(model, &position)) {
            LogBadProgram(model, position);
            CombinerBuild(model);
            return;
        }
    }
    for (unsigned i = 0; i < model->m_dynasetToBound.Count(); ++i) {
        const GrCombinedProvider& pair = model->m_dynasetToBound[i];
        model->m_combinedBound[pair.slot] = pair.provider->m_bound;
    }
    unsigned count = model->m_combinedTransformedBound.Count();
    if (!count)
        AssertFail("m_combinedTransformedBound.Count()", ASSERT_FILE, __LINE__);
    if (count != model->m_combinedBound.Count())
        AssertFail("m_combinedTransformedBound.Count() == m_combinedBound.Count()", ASSERT_FILE, __LINE__);
    const GrMatrix* matrices = model->m_combinedTransform.Ptr();
    const GrBound* bounds = model->m_combinedBound.Ptr();
    GrVec4* spheres = model->m_combinedTransformedBound.Ptr();
    for (unsigned slot = count; slot-- > 0;) {
        const GrMatrix& m = matrices[slot];
        const Vec3& c = bounds[slot].m_center;
        if (PureTranslation(m)) {
            spheres[slot] = {c.x + m.m[0][3], c.y + m.m[1][3], c.z + m.m[2][3], bounds[slot].m_sphereRadius};
        } else {
            Vec3 p;
            GrMatrixApplyPoint(m, &p, c.x, c.y, c.z);
            spheres[slot] = {p.x, p.y, p.z, bounds[slot].m_sphereRadius * GrMatrixGetMaxScale(m)};
        }
    }
    const uint32_t* offset = model->m_combinedOffset.Ptr();
    for (unsigned i = 0; i < model->m_submodel.Count(); ++i) {
        GrSubmodel& submodel = model->m_submodel[i];
        uint32_t first = offset[i], groups = offset[i + 1] - first;
        if (groups == 1 && PureTranslation(matrices[first])) {
            submodel.m_bound = bounds[first];
            submodel.m_bound.m_center = {spheres[first].x, spheres[first].y, spheres[first].z};
        } else {
            GrBoundFromSpheres(&submodel.m_bound, groups, spheres + first);
        }
    }
}

static void Refresh(CGrModel* model) {
    if (model->m_combinedDirty || model->m_dynasetToBound.Count())
        CombinerUpdate(model);
}

// The readers take the model as const: what they refresh is cached state.
static void Refresh(const CGrModel* model) {
    Refresh(const_cast<CGrModel*>(model));
}

// ---------------------------------------------------------------------------------------
// Building

static void SetGeometry(CGrModel* model, GrSubmodel* submodel, CGrIdObject* geometry) {
    submodel->m_modelId = model->m_id;
    if (geometry->m_type == DDI_ID_GEOSET) {
        submodel->m_geoset = static_cast<CIGrGeoset*>(geometry);
        submodel->m_rayGeoset = submodel->m_geoset;
        geometry->IncRef();
        geometry->IncRef();
        submodel->m_provider = nullptr;
        submodel->m_geosetId = geometry->m_id;
        submodel->m_geometryId = DDI_INVALID_ID;
    } else {
        submodel->m_provider = static_cast<CIGrGeometry*>(geometry);
        geometry->IncRef();
        submodel->m_geoset = submodel->m_rayGeoset = nullptr;
        submodel->m_geometryId = geometry->m_id;
        submodel->m_geosetId = DDI_INVALID_ID;
    }
}

static void SetMaterial(GrSubmodel* submodel, GrMaterial* material) {
    uint32_t sortOrder;
    IGrMaterialGetDrawInfo(material, &submodel->m_shaderId, &submodel->m_shaderFlags, &submodel->m_materialId,
                           &submodel->m_materialFlags, &sortOrder);
    material->IncRef();
    if (submodel->m_material)
        submodel->m_material->DecRef();
    submodel->m_material = material;
    submodel->m_sortOrder = sortOrder;
}

static void GrowZero(TArray<GrMatrix>* transforms, uint32_t count) {
    if (transforms->Count() < count)
        transforms->SetCountZero(count);
}

// Both texture-transform arrays cover what the materials need.
static void SizeTextureTransforms(CGrModel* model) {
    for (unsigned i = 0; i < model->m_submodel.Count(); ++i) {
        const GrSubmodel& submodel = model->m_submodel[i];
        uint32_t count = IGrMaterialGetShaderValue(submodel.m_material);
        GrowZero(&model->m_textureTransform, count);
        if (submodel.m_shaderFlags & GR_SHADER_BUMP)
            GrowZero(&model->m_auxTextureTransform, count);
    }
}

static void InitSubmodel(GrSubmodel* submodel, uint32_t index) {
    submodel->m_index = index;
    submodel->m_depth = 0;
    submodel->m_frustumId = DDI_INVALID_ID;
    submodel->m_color = COLOR_WHITE;
    submodel->m_lightZone = submodel->m_privateLightZone = nullptr;
    GrBoundClear(&submodel->m_bound);
    submodel->m_lightMask = 0;
    submodel->m_provider = nullptr;
    submodel->m_geoset = submodel->m_rayGeoset = nullptr;
    submodel->m_material = nullptr;
    submodel->m_shown = 1;
}

static CGrModel* Create(uint32_t count, CGrIdObject* const* geometries, GrMaterial* const* materials,
                        const uint32_t* shown, const uint32_t* colors) {
    CGrModel* model = new CGrModel;
    model->IncRef();
    model->m_submodel.SetCount(count);
    bool valid = true;
    for (uint32_t i = 0; i < count; ++i) {
        GrSubmodel* submodel = &model->m_submodel[i];
        InitSubmodel(submodel, i);
        if (!geometries[i] || !materials[i])
            AssertFail("result", ASSERT_FILE, __LINE__);
        SetGeometry(model, submodel, geometries[i]);
        SetMaterial(submodel, materials[i]);
        submodel->m_shown = shown ? shown[i] : 1;
        submodel->m_color = colors ? colors[i] : COLOR_WHITE;
        valid = valid && GroupTableValid(*submodel);
    }
    if (!valid) {
        model->DecRef();
        return nullptr;
    }
    SizeTextureTransforms(model);
    CombinerBuild(model);
    return model;
}

// The checks of both creation calls: on the interactive context, with both arrays.
static void CheckCreate(const void* geometries, const void* materials) {
    ASSERT(PropIsInteractive());
    if (!geometries)
        AssertFail("geoset", ASSERT_FILE, __LINE__);
    if (!materials)
        AssertFail("material", ASSERT_FILE, __LINE__);
}

CGrModel* IGrModelCreate(uint32_t count, CGrIdObject* const* geometries, GrMaterial* const* materials,
                         const uint32_t* shown, const uint32_t* colors) {
    CheckCreate(geometries, materials);
    return Create(count, geometries, materials, shown, colors);
}

static CGrIdObject* GeometryFromHandle(HGrGeoset geometry) {
    CGrIdObject* ptr = static_cast<CGrIdObject*>(HandleGetObject(geometry, GR_GEOSET_ACCESS_KEY));
    if (!ptr)
        AssertFail("result", ASSERT_FILE, __LINE__);
    return ptr;
}

static GrMaterial* MaterialFromHandle(HGrMaterial material) {
    GrMaterial* ptr = static_cast<GrMaterial*>(HandleGetObject(material, GR_MATERIAL_ACCESS_KEY));
    if (!ptr)
        AssertFail("result", ASSERT_FILE, __LINE__);
    return ptr;
}

HGrModel GrModelCreate(uint32_t count, const HGrGeoset* geometries, const HGrMaterial* materials,
                       const uint32_t* shown, const uint32_t* colors) {
    CheckCreate(geometries, materials);
    TArray<CGrIdObject*> geometryObjects;
    TArray<GrMaterial*> materialObjects;
    geometryObjects.SetCount(count);
    materialObjects.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        geometryObjects[i] = GeometryFromHandle(geometries[i]);
        materialObjects[i] = MaterialFromHandle(materials[i]);
    }
    return MakeHandle(Create(count, geometryObjects.Ptr(), materialObjects.Ptr(), shown, colors));
}

template <class T>
static void CopyArray(TArray<T>* dest, const TArray<T>& source) {
    dest->Trim(0);
    dest->Add(source.Ptr(), source.Count());
}

static void CopySubmodel(const CGrModel* model, GrSubmodel* dest, const GrSubmodel& source) {
    dest->m_modelId = model->m_id;
    dest->m_index = source.m_index;
    dest->m_geometryId = source.m_geometryId;
    dest->m_geosetId = source.m_geosetId;
    dest->m_sortOrder = source.m_sortOrder;
    dest->m_depth = source.m_depth;
    dest->m_shaderId = source.m_shaderId;
    dest->m_shaderFlags = source.m_shaderFlags;
    dest->m_materialId = source.m_materialId;
    dest->m_materialFlags = source.m_materialFlags;
    dest->m_frustumId = source.m_frustumId;
    dest->m_color = source.m_color;
    dest->m_lightZone = dest->m_privateLightZone = nullptr;  // copied in when queued
    dest->m_bound = source.m_bound;
    dest->m_lightMask = 0;
    CopyArray(&dest->m_constants, source.m_constants);
    dest->m_provider = source.m_provider;
    dest->m_geoset = source.m_geoset;
    dest->m_rayGeoset = source.m_rayGeoset;
    dest->m_material = source.m_material;
    dest->m_shown = source.m_shown;
    if (dest->m_provider)
        dest->m_provider->IncRef();
    if (dest->m_geoset)
        dest->m_geoset->IncRef();
    if (dest->m_rayGeoset)
        dest->m_rayGeoset->IncRef();
    dest->m_material->IncRef();
}

HGrModel GrModelClone(HGrModel handle) {
    ASSERT(PropIsInteractive());
    const CGrModel* source = IGrModelGet(handle);
    CGrModel* model = new CGrModel;
    model->IncRef();
    model->m_submodel.SetCount(source->m_submodel.Count());
    for (unsigned i = 0; i < source->m_submodel.Count(); ++i)
        CopySubmodel(model, &model->m_submodel[i], source->m_submodel[i]);
    CopyArray(&model->m_dynasetToBound, source->m_dynasetToBound);
    CopyArray(&model->m_combinedBound, source->m_combinedBound);
    model->m_combinedDirty = source->m_combinedDirty;
    CopyArray(&model->m_combinedOffset, source->m_combinedOffset);
    CopyArray(&model->m_combinedTransform, source->m_combinedTransform);
    CopyArray(&model->m_combinedTransformedBound, source->m_combinedTransformedBound);
    CopyArray(&model->m_combineProgram, source->m_combineProgram);
    CopyArray(&model->m_worldToCombined, source->m_worldToCombined);
    CopyArray(&model->m_auxTextureTransform, source->m_auxTextureTransform);
    CopyArray(&model->m_textureTransform, source->m_textureTransform);
    if ((model->m_frustum = source->m_frustum))
        model->m_frustum->IncRef();
    if ((model->m_lightZone = source->m_lightZone))
        model->m_lightZone->IncRef();
    if (source->m_privateLightZone)
        model->m_privateLightZone = IGrLightZoneClone(source->m_privateLightZone);
    return MakeHandle(model);
}

// The texture matrix of two rows of three: (x0, x1, 0, x2), (y0, y1, 0, y2), (0, 0, 1, 0).
static GrMatrix TextureRows(const Vec3& x, const Vec3& y) {
    GrMatrix m = {{{x.x, x.y, 0, x.z}, {y.x, y.y, 0, y.z}, {0, 0, 1, 0}}, 0};
    if (x.y != 0 || y.x != 0)
        m.flags |= GR_MATRIX_ROTATION;
    float xSq = x.x * x.x + x.y * x.y, ySq = y.x * y.x + y.y * y.y;
    if (fabsf(xSq - 1) > 0.01f || fabsf(ySq - 1) > 0.01f) {
        m.flags |= GR_MATRIX_SCALE;
        if (fabsf(xSq - ySq) > 0.01f)
            m.flags |= GR_MATRIX_NON_UNIFORM_SCALE;
    }
    return m;
}

static uint32_t HighestBit(uint32_t word) {
    uint32_t bit = 0;
    while (word >>= 1)
        ++bit;
    return bit;
}

HGrModel GrModelCreateMerged(uint32_t count, const HGrGeoset* geosets, HGrMaterial material,
                             const GrVec4* xWorldTransform, const GrVec4* yWorldTransform,
                             const GrVec4* zWorldTransform, const Vec3* xTextureTransform,
                             const Vec3* yTextureTransform, uint32_t texCoordMask) {
    ASSERT(PropIsInteractive());
    if (!geosets)
        AssertFail("geosets", ASSERT_FILE, __LINE__);
    if (!xWorldTransform)
        AssertFail("xWorldTransform", ASSERT_FILE, __LINE__);
    if (!yWorldTransform)
        AssertFail("yWorldTransform", ASSERT_FILE, __LINE__);
    if (!zWorldTransform)
        AssertFail("zWorldTransform", ASSERT_FILE, __LINE__);
    if (!xTextureTransform)
        AssertFail("xTextureTransform", ASSERT_FILE, __LINE__);
    if (!yTextureTransform)
        AssertFail("yTextureTransform", ASSERT_FILE, __LINE__);
    GrMaterial* materialObject = MaterialFromHandle(material);
    TArray<CIGrGeoset*> parts;
    uint64_t vertexCount = 0, indexCount = 0;
    bool normals = count > 0;
    for (uint32_t i = 0; i < count; ++i) {
        CGrIdObject* object = GeometryFromHandle(geosets[i]);
        ASSERT(object->m_type == DDI_ID_GEOSET);
        CIGrGeoset* geoset = static_cast<CIGrGeoset*>(object);
        if (IGrGeosetGetGroupCount(geoset) > 1)
            AssertFail("IGrGeosetGetGroupCount(**geosetCurr) <= 1", ASSERT_FILE, __LINE__);
        parts.Add(geoset);
        vertexCount += geoset->m_data->m_vertexCount;
        indexCount += geoset->m_data->m_indexCount;
        normals = normals && (geoset->m_data->m_fvf & GR_FVF_NORMAL);
    }
    // The indices are rebased by the vertices before them; past 16 bits they would wrap.
    if (vertexCount > GR_MODEL_MERGE_VERTICES) {
        LogWrite(LOG_TYPE_ERROR, "Merged model of %llu vertices refused; at most %u fit 16-bit indices.",
                 (unsigned long long)vertexCount, GR_MODEL_MERGE_VERTICES);
        return nullptr;
    }
    uint32_t sets = IGrMaterialGetUvSetCount(materialObject);
    uint32_t maskSets = texCoordMask ? HighestBit(texCoordMask) / 4 + 1 : 0;
    sets = maskSets > sets ? maskSets : sets;
    uint32_t fvf, size;
    GrFvfBuild(normals ? 1 : 0, sets, 1, &fvf, &size);
    TArray<uint8_t> vertices;
    TArray<uint16_t> indices;
    vertices.SetCountZero((unsigned)vertexCount * size);
    indices.SetCount((unsigned)indexCount);
    uint32_t vertexOffset = 0, indexOffset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        GrMatrix world;
        GrMatrixSetRows(&world, xWorldTransform[i], yWorldTransform[i], zWorldTransform[i]);
        GrMatrix texture = TextureRows(xTextureTransform[i], yTextureTransform[i]);
        uint32_t first = vertexOffset;
        IGrGeosetAppendTo(parts[i], vertices.Ptr(), &vertexOffset, fvf, indices.Ptr(), &indexOffset, &world, texture);
        uint8_t* own = vertices.Ptr() + (size_t)first * size;
        for (uint32_t n = 0; n < sets && n < GR_FVF_TEXCOORD_SETS; ++n) {
            uint32_t field = (texCoordMask >> (4 * n)) & 0xF;
            const float translation[2] = {world.m[0][3], world.m[1][3]};
            if (field == 1)
                IGrGeosetFillTexCoord(parts[i], own, fvf, size, translation, n);
            else if (field == 2)
                IGrGeosetZeroTexCoord(parts[i], own, fvf, size, n);
        }
    }
    if (vertexOffset != vertexCount)
        AssertFail("vertexOffset == vertexCount", ASSERT_FILE, __LINE__);
    if (indexOffset != indexCount)
        AssertFail("indexOffset == indexCount", ASSERT_FILE, __LINE__);
    CIGrGeoset* merged =
        IGrGeosetCreate((uint32_t)vertexCount, fvf, vertices.Ptr(), (uint32_t)indexCount, indices.Ptr(), 0);
    if (!merged)
        return nullptr;
    CGrIdObject* geometry = merged;
    CGrModel* model = Create(1, &geometry, &materialObject, nullptr, nullptr);
    merged->DecRef();
    return MakeHandle(model);
}

// ---------------------------------------------------------------------------------------
// Setters

template <class F>
static void ForEachSubmodel(HGrModel model, F set) {
    TArray<GrSubmodel>& submodels = IGrModelGet(model)->m_submodel;
    for (unsigned i = 0; i < submodels.Count(); ++i)
        set(submodels[i]);
}

void GrModelSetColor(HGrModel model, uint32_t color) {
    ForEachSubmodel(model, [color](GrSubmodel& submodel) { submodel.m_color = color; });
}

void GrModelSetSubmodelColor(HGrModel model, uint32_t index, uint32_t color) {
    Submodel(IGrModelGet(model), index).m_color = color;
}

void GrModelSetAlpha(HGrModel model, uint32_t alpha) {
    ForEachSubmodel(model, [alpha](GrSubmodel& submodel) {
        submodel.m_color = (submodel.m_color & 0x00FFFFFF) | (alpha & 0xFF) << 24;
    });
}

void GrModelSetVisible(HGrModel model, uint32_t shown) {
    ForEachSubmodel(model, [shown](GrSubmodel& submodel) { submodel.m_shown = shown; });
}

void GrModelSetSubmodelVisible(HGrModel model, uint32_t index, uint32_t shown) {
    Submodel(IGrModelGet(model), index).m_shown = shown;
}

void GrModelSetDebugId(HGrModel model, uint32_t debugId) {
    IGrModelGet(model)->m_debugId = debugId;
}

void GrModelSetCategory(HGrModel model, uint32_t category) {
    IGrModelSetCategory(IGrModelGet(model), category);
}

void IGrModelSetCategory(CGrModel* model, uint32_t category) {
    ASSERT(category < GR_MODEL_CATEGORIES);
    model->m_category = category;
}

static void CaptureFrustum(CGrModel* model) {
    CheckNotQueued(model);
    CGrFrustum* frustum = IGrTransformGetFrustum();
    frustum->IncRef();
    if (model->m_frustum)
        IGrTransformReleaseFrustum(model->m_frustum);
    model->m_frustum = frustum;
}

void GrModelSetFrustum(HGrModel model) {
    CaptureFrustum(IGrModelGet(model));
}

void GrModelSetFrustums(uint32_t count, const HGrModel* models) {
    ASSERT(!count || models);
    for (uint32_t i = 0; i < count; ++i)
        CaptureFrustum(IGrModelGet(models[i]));
}

static void SetZone(uint32_t count, const HGrModel* models, GrLightZone* zone) {
    ASSERT(!count || models);
    for (uint32_t i = 0; i < count; ++i) {
        CGrModel* model = IGrModelGet(models[i]);
        CheckNotQueued(model);
        if (zone)
            zone->IncRef();
        if (model->m_lightZone)
            model->m_lightZone->DecRef();
        model->m_lightZone = zone;
    }
}

void GrModelSetLightZone(uint32_t count, const HGrModel* models, HGrLightZone zone) {
    SetZone(count, models, zone ? IGrLightZoneGet(zone) : nullptr);
}

void GrModelSetDefaultLightZone(uint32_t count, const HGrModel* models) {
    SetZone(count, models, IGrLightGetDefaultZone());
}

// Every device drops what its driver made for the model's id.
static void FreeDriverData(const CGrModel* model) {
    GrIdFree(DDI_ID_MODEL, model->m_id);
}

// Replaces the geometry of submodels first .. first + count - 1, keeping the part matrices.
static int ReplaceGeometry(CGrModel* model, uint32_t first, uint32_t count, CGrIdObject* const* geometries) {
    CheckNotQueued(model);
    // Refused tables leave the model as it was.
    for (uint32_t i = 0; i < count; ++i) {
        GrSubmodel probe = {};
        SetGeometry(model, &probe, geometries[i]);
        bool valid = GroupTableValid(probe);
        ReleaseGeometry(&probe);
        if (!valid)
            return 0;
    }
    uint32_t parts = model->m_worldToCombined.Count();
    s_savedParts.SetCount(parts);
    for (uint32_t p = 0; p < parts; ++p)
        s_savedParts[p] = model->m_combinedTransform[model->m_worldToCombined[p]];
    for (uint32_t i = 0; i < count; ++i) {
        GrSubmodel& submodel = model->m_submodel[first + i];
        // The new references first: the new geometry may be the old one.
        GrSubmodel old = {};
        old.m_provider = submodel.m_provider;
        old.m_geoset = submodel.m_geoset;
        old.m_rayGeoset = submodel.m_rayGeoset;
        SetGeometry(model, &submodel, geometries[i]);
        ReleaseGeometry(&old);
    }
    CombinerBuild(model);
    uint32_t kept = parts < model->m_worldToCombined.Count() ? parts : model->m_worldToCombined.Count();
    for (uint32_t p = 0; p < kept; ++p)
        model->m_combinedTransform[model->m_worldToCombined[p]] = s_savedParts[p];
    model->m_combinedDirty = 1;
    FreeDriverData(model);
    return 1;
}

int GrModelSetGeometry(HGrModel model, uint32_t index, HGrGeoset geometry) {
    CGrModel* ptr = IGrModelGet(model);
    CheckNotQueued(ptr);
    ASSERT(index < ptr->m_submodel.Count());
    CGrIdObject* object = GeometryFromHandle(geometry);
    return ReplaceGeometry(ptr, index, 1, &object);
}

int GrModelSetGeosets(HGrModel model, uint32_t count, const HGrGeoset* geometries) {
    CGrModel* ptr = IGrModelGet(model);
    CheckNotQueued(ptr);
    if (count > ptr->m_submodel.Count())
        AssertFail("count", ASSERT_FILE, __LINE__);
    if (!geometries)
        AssertFail("geoset", ASSERT_FILE, __LINE__);
    TArray<CGrIdObject*> objects;
    for (uint32_t i = 0; i < count; ++i)
        objects.Add(GeometryFromHandle(geometries[i]));
    return ReplaceGeometry(ptr, 0, count, objects.Ptr());
}

static void ReplaceMaterial(CGrModel* model, GrSubmodel* submodel, GrMaterial* material) {
    SetMaterial(submodel, material);
    uint32_t count = IGrMaterialGetShaderValue(material);
    GrowZero(&model->m_textureTransform, count);
    GrowZero(&model->m_auxTextureTransform, count);
}

void GrModelSetMaterial(HGrModel model, uint32_t index, HGrMaterial material) {
    CGrModel* ptr = IGrModelGet(model);
    CheckNotQueued(ptr);
    GrMaterial* object = MaterialFromHandle(material);
    ReplaceMaterial(ptr, &Submodel(ptr, index), object);
    FreeDriverData(ptr);
}

void GrModelSetMaterialAll(HGrModel model, HGrMaterial material) {
    CGrModel* ptr = IGrModelGet(model);
    CheckNotQueued(ptr);
    GrMaterial* object = MaterialFromHandle(material);
    for (unsigned i = 0; i < ptr->m_submodel.Count(); ++i)
        ReplaceMaterial(ptr, &ptr->m_submodel[i], object);
    FreeDriverData(ptr);
}

static uint32_t PartSlot(const CGrModel* model, uint32_t index) {
    if (index >= model->m_worldToCombined.Count())
        AssertFail("index < m_worldToCombined.Count()", ASSERT_FILE, __LINE__);
    return model->m_worldToCombined[index];
}

// A matrix of model data gone wrong (an infinite row, a translation a million units out, or
// not a number) would spoil every bound it reaches; it becomes identity instead.
static void SetPart(CGrModel* model, uint32_t index, const GrMatrix& matrix) {
    if (matrix.flags & GR_MATRIX_SHEAR)
        AssertFail("!(m.flags & GR_MATRIX_SHEAR)", ASSERT_FILE, __LINE__);
    float lengthSq[3];
    bool bad = false;
    for (int r = 0; r < 3; ++r) {
        const float* row = matrix.m[r];
        lengthSq[r] = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
        bad = bad || !isfinite(lengthSq[r]) || !(fabsf(row[3]) < BAD_TRANSLATION);
    }
    uint32_t slot = PartSlot(model, index);
    GrMatrix& out = model->m_combinedTransform[slot];
    if (bad) {
        if (s_badTransforms < GR_MODEL_BAD_TRANSFORM_LOGS) {
            ++s_badTransforms;
            LogWrite(LOG_TYPE_ERROR, "Bad transform (index %d) set on model 0x%x. (%f, %f, %f)", (int)index,
                     model->m_debugId, lengthSq[0], lengthSq[1], lengthSq[2]);
            for (int r = 0; r < 3; ++r)
                LogWrite(LOG_TYPE_ERROR, "(%f, %f, %f, %f)", matrix.m[r][0], matrix.m[r][1], matrix.m[r][2],
                         matrix.m[r][3]);
        }
        GrMatrixSetIdentity(&out);
    } else {
        out = matrix;
    }
    model->m_combinedDirty = 1;
}

void GrModelSetTransform(HGrModel model, uint32_t index) {
    SetPart(IGrModelGet(model), index, *GrTransformGetMatrix(GR_TRANSFORM_WORLD));
}

void IGrModelResetTransform(CGrModel* model, uint32_t index) {
    GrMatrixSetIdentity(&model->m_combinedTransform[PartSlot(model, index)]);
    model->m_combinedDirty = 1;
}

static void StoreTransform(TArray<GrMatrix>* transforms, uint32_t index, uint32_t stack) {
    if (index >= transforms->Count())
        transforms->SetCountZero(index + 1);
    (*transforms)[index] = *GrTransformGetMatrix(stack);
}

void GrModelSetTextureTransform(HGrModel model, uint32_t index) {
    StoreTransform(&IGrModelGet(model)->m_textureTransform, index, GR_TRANSFORM_TEXTURE);
}

void GrModelSetAuxTextureTransform(HGrModel model, uint32_t index) {
    StoreTransform(&IGrModelGet(model)->m_auxTextureTransform, index, GR_TRANSFORM_BUMP_ENV);
}

void GrModelSetSubmodelConstant(HGrModel model, uint32_t index, uint32_t constantId, const float value[4]) {
    TArray<DdiSubmodelConstant>& constants = Submodel(IGrModelGet(model), index).m_constants;
    unsigned at = 0;
    while (at < constants.Count() && constants[at].id < constantId)
        ++at;
    if (at == constants.Count() || constants[at].id != constantId) {
        constants.Add(DdiSubmodelConstant{});
        constants.Move(at + 1, at, constants.Count() - 1 - at);
    }
    constants[at].id = constantId;
    memcpy(constants[at].value, value, sizeof(constants[at].value));
}

void GrModelApplyCombinedTransform(HGrModel model, uint32_t index) {
    CGrModel* ptr = IGrModelGet(model);
    Refresh(ptr);
    const GrMatrix& m = ptr->m_combinedTransform[PartSlot(ptr, index)];
    GrVec4 rows[3];
    for (int r = 0; r < 3; ++r)
        rows[r] = {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]};
    IGrTransformMultiply(GR_TRANSFORM_WORLD, rows, m.flags, nullptr, 0);
}

void GrModelAddCache(uint32_t count, const HGrModel* models) {
    ASSERT(!count || models);
    for (uint32_t i = 0; i < count; ++i)
        ++IGrModelGet(models[i])->m_cachedCount;
}

void GrModelReleaseCache(uint32_t count, const HGrModel* models) {
    ASSERT(!count || models);
    for (uint32_t i = 0; i < count; ++i) {
        CGrModel* model = IGrModelGet(models[i]);
        if (!model->m_cachedCount)
            AssertFail("m_cachedCount", ASSERT_FILE, __LINE__);
        --model->m_cachedCount;
    }
}

// ---------------------------------------------------------------------------------------
// Reads

void IGrModelGetBounds(const CGrModel* model, unsigned* outCount, const GrVec4** outSpheres) {
    Refresh(model);
    *outCount = model->m_combinedTransformedBound.Count();
    *outSpheres = model->m_combinedTransformedBound.Ptr();
}

uint32_t IGrModelGetDebugId(const CGrModel* model) {
    return model->m_debugId;
}

uint32_t IGrModelIdGetDebugId(uint32_t modelId) {
    return IGrModelGetDebugId(static_cast<CGrModel*>(IGrIdGetObject(DDI_ID_MODEL, modelId)));
}

void IGrModelGetSubmodelTransform(const CGrModel* model, uint32_t submodel, unsigned* outCount,
                                  const GrMatrix** outMatrices) {
    // The offsets hold one entry per submodel and the total.
    unsigned submodels = model->m_combinedOffset.Count() ? model->m_combinedOffset.Count() - 1 : 0;
    if (submodel >= submodels)
        AssertFail("submodel < m_submodel.Count()", ASSERT_FILE, __LINE__);
    Refresh(model);
    uint32_t first = model->m_combinedOffset[submodel];
    uint32_t end = model->m_combinedOffset[submodel + 1];
    ASSERT(first <= end && end <= model->m_combinedTransform.Count());
    *outCount = end - first;
    *outMatrices = model->m_combinedTransform.Ptr() + first;
}

void IGrModelGetTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices) {
    *outCount = model->m_textureTransform.Count();
    *outMatrices = model->m_textureTransform.Ptr();
}

void IGrModelGetAuxTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices) {
    *outCount = model->m_auxTextureTransform.Count();
    *outMatrices = model->m_auxTextureTransform.Ptr();
}

const GrMatrix* IGrModelGetPartTransform(const CGrModel* model, uint32_t index) {
    Refresh(model);
    return &model->m_combinedTransform[PartSlot(model, index)];
}

CGrIdObject* IGrModelGetSubmodelGeometry(const CGrModel* model, uint32_t index) {
    ASSERT(index < model->m_submodel.Count());
    const GrSubmodel& submodel = model->m_submodel[index];
    if (submodel.m_provider)
        return submodel.m_provider;
    if (submodel.m_geoset)
        return submodel.m_geoset;
    return submodel.m_rayGeoset;
}

int GrModelIntersectRay(HGrModel handle, const Vec3& origin, const Vec3& direction, float radius, float* distance,
                        uint32_t flags) {
    CGrModel* model = IGrModelGet(handle);
    float lengthSq = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    // Not a number fails the test too.
    if (!(fabsf(lengthSq - 1) <= 0.02f)) {
        LogWrite(LOG_TYPE_ERROR, "(%g, %g, %g) magnitude %g", direction.x, direction.y, direction.z, sqrtf(lengthSq));
        AssertFail("Invalid unit vector", ASSERT_FILE, __LINE__);
    }
    Refresh(model);
    int hit = 0;
    const uint32_t* offset = model->m_combinedOffset.Ptr();
    for (unsigned i = model->m_submodel.Count(); i-- > 0;) {
        const GrSubmodel& submodel = model->m_submodel[i];
        if (!submodel.m_shown || !submodel.m_rayGeoset)
            continue;
        if ((flags & GR_MODEL_RAY_SKIP_TRANSLUCENT) && (submodel.m_shaderFlags & GR_SHADER_TRANSLUCENT))
            continue;
        const GrBound& b = submodel.m_bound;
        GrVec4 sphere = {b.m_center.x, b.m_center.y, b.m_center.z, b.m_sphereRadius + radius};
        float reach = GrSphereRayDistance(sphere, origin, direction);
        if (radius == 0 ? !(reach < *distance) : isinf(reach))
            continue;
        hit |= IGrGeosetIntersectGroups(submodel.m_rayGeoset, model->m_combinedTransform.Ptr() + offset[i],
                                        offset[i + 1] - offset[i], origin, direction, radius, distance);
    }
    return hit;
}

// ---------------------------------------------------------------------------------------
// Queueing

static TArray<CGrModel*>& RenderList(uint32_t deviceIndex) {
    while (s_renderLists.Count() <= deviceIndex)
        s_renderLists.Add(TArray<CGrModel*>());
    return s_renderLists[deviceIndex];
}

static bool SortOrderAllowed(uint32_t order, uint32_t flags) {
    if ((flags & GR_RENDER_ONLY_SORT_16) ? order != 16 : order == 16)
        return false;
    bool firstThree = order >= 1 && order <= 3;
    if ((flags & GR_RENDER_ONLY_SORTS_1_3) && !firstThree)
        return false;
    if ((flags & GR_RENDER_SKIP_SORTS_1_3) && firstThree)
        return false;
    return true;
}

void IGrModelQueueForRender(uint32_t deviceIndex, CGrModel* model, float categoryStats[GR_MODEL_CATEGORIES],
                            uint32_t categoryMask, uint32_t flags, TArray<GrSubmodel*> sortGroups[GR_SORTS]) {
    ++model->m_renderRefCount;
    RenderList(deviceIndex).Add(model);
    if (!(categoryMask & (1u << model->m_category)))
        return;
    // Only a model made without the creating calls has no submodel: nothing to draw.
    if (!model->m_submodel.Count())
        return;
    Refresh(model);
    if (!model->m_frustum)
        AssertFail("m_frustum", ASSERT_FILE, __LINE__);
    uint32_t frustumId;
    const Plane* planes;
    float far;
    unsigned occluderCount;
    const Plane* occluders;
    IGrFrustumGetCullData(model->m_frustum, &frustumId, &planes, &far, &occluderCount, &occluders);
    uint32_t queued = 0, triangleTotal = 0, vertexTotal = 0;
    unsigned count = model->m_submodel.Count();
    for (unsigned i = 0; i < count; ++i) {
        GrSubmodel& submodel = model->m_submodel[i];
        if (!submodel.m_shown || !IGrMaterialIsReady(submodel.m_material))
            continue;
        float depth;
        if (!GrBoundCull(submodel.m_bound, planes, far, occluderCount, occluders, &depth))
            continue;
        if (!(depth > 0))
            depth = 0;
        if (!SortOrderAllowed(submodel.m_sortOrder, flags))
            continue;
        uint32_t triangles, vertices;
        if (submodel.m_geoset) {
            triangles = IGrGeosetGetIndexCount(submodel.m_geoset) / 3;
            vertices = IGrGeosetGetVertexCount(submodel.m_geoset);
        } else {
            uint32_t indices = submodel.m_provider->GetIndexCount();
            vertices = submodel.m_provider->GetVertexCount();
            triangles = (indices ? indices : vertices) / 3;
        }
        if (!triangles)
            continue;
        if (!vertices)
            AssertFail("vertexCount", ASSERT_FILE, __LINE__);
        submodel.m_depth = depth;
        submodel.m_frustumId = frustumId;
        submodel.m_lightZone = model->m_lightZone;
        submodel.m_privateLightZone = model->m_privateLightZone;
        if (submodel.m_sortOrder >= GR_SORTS)
            AssertFail("submodel->sortOrder < GR_SORTS", ASSERT_FILE, __LINE__);
        sortGroups[submodel.m_sortOrder].Add(&submodel);
        // The depth in steps of the cull's smallest key.
        IGrMaterialMarkTexturesUsed(submodel.m_material, deviceIndex, 0, (int)(depth * 1024));
        categoryStats[model->m_category] += (float)triangles;
        ++queued;
        triangleTotal += triangles;
        vertexTotal += vertices;
    }
    IGrPerfCountQueued(count, queued, triangleTotal, vertexTotal);
}

void IGrModelReleaseRenderRefs(uint32_t deviceIndex) {
    if (deviceIndex >= s_renderLists.Count())
        return;
    TArray<CGrModel*>& list = s_renderLists[deviceIndex];
    // The models lie all over the heap: asking for them a few ahead hides the wait.
    constexpr unsigned AHEAD = 8;
    for (unsigned i = 0; i < list.Count(); ++i) {
        if (i + AHEAD < list.Count())
            __builtin_prefetch(&list[i + AHEAD]->m_renderRefCount, 1);
        if (!list[i]->m_renderRefCount)
            AssertFail("m_renderRefCount", ASSERT_FILE, __LINE__);
        --list[i]->m_renderRefCount;
    }
    list.Trim(0);
}

unsigned IGrModelGetQueuedCount(uint32_t deviceIndex) {
    return deviceIndex < s_renderLists.Count() ? s_renderLists[deviceIndex].Count() : 0;
}

void IGrModelShutdown() {
    s_renderLists.Clear();
    s_bestKey.Clear();
    s_lowestPart.Clear();
    s_groupTransforms.Clear();
    s_groupParts.Clear();
    s_savedParts.Clear();
    s_badTransforms = 0;
}
