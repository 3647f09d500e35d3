// The combine driver: admits the parts, gathers their elements into sets, reduces the
// skeleton to the bones, action points and texture animations the parts use, and writes
// the combined geometry. Part files are outside data: a part that breaks a limit is left
// out, logged; a result the runtime cannot hold leaves the model as it was, logged.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Pool.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlCombine.h"
#include "Engine/Model/ModelCombineParts.h"

#include <algorithm>
#include <string.h>

using namespace MdlCombine;

// ---- Block pools

namespace {

struct CombinePools {
    Pool copyVertex, groupData, seamCopyCmd, seamGroup, seamVertex;
    CombinePools() {
        for (Pool* p : {&copyVertex, &groupData, &seamCopyCmd, &seamGroup, &seamVertex})
            PoolInit(p);
    }
};
CombinePools s_pools;

template <class T>
T* Take(Pool* pool, const char* label) {
    void* at = PoolAlloc(pool, sizeof(T), label);
    memset(at, 0, sizeof(T));
    return (T*)at;
}

}  // namespace

namespace MdlCombine {

CopyVertex* NewCopyVertex() {
    return Take<CopyVertex>(&s_pools.copyVertex, "MdlCombine::CopyVertex");
}
GroupData* NewGroupData() {
    return Take<GroupData>(&s_pools.groupData, "MdlCombine::GroupData");
}
SeamCopyCmd* NewSeamCopyCmd() {
    return Take<SeamCopyCmd>(&s_pools.seamCopyCmd, "MdlCombine::SeamCopyCmd");
}
SeamGroup* NewSeamGroup() {
    return Take<SeamGroup>(&s_pools.seamGroup, "MdlCombine::SeamGroup");
}
SeamVertex* NewSeamVertex() {
    return Take<SeamVertex>(&s_pools.seamVertex, "MdlCombine::SeamVertex");
}
void CombineFreeSeamPools() {
    PoolFreeAll(&s_pools.seamCopyCmd);
    PoolFreeAll(&s_pools.seamGroup);
    PoolFreeAll(&s_pools.seamVertex);
}
void CombineFreePools() {
    CombineFreeSeamPools();
    PoolFreeAll(&s_pools.copyVertex);
    PoolFreeAll(&s_pools.groupData);
}

}  // namespace MdlCombine

namespace {

constexpr uint32_t MAX_ACTION_POINTS_PER_BONE = 30;
constexpr uint32_t MAX_CLOUDS = 256;
constexpr uint32_t NO_TRANSFORM = 0x10000000;

uint32_t Word(const uint8_t* at, size_t offset) {
    uint32_t v;
    memcpy(&v, at + offset, 4);
    return v;
}
void PutWord(uint8_t* at, size_t offset, uint32_t v) {
    memcpy(at + offset, &v, 4);
}

struct PrintedName {
    explicit PrintedName(const char16_t* name) { ModelFilePrintName(name, text, sizeof(text)); }
    char text[MODEL_PATH_MAX * 3];
};

// Bytes of a cloth record, head included, as the loader measured it.
size_t ClothBytes(const ModelFileClothHead& h) {
    const bool single = h.clothFlags & MODEL_CLOTH_FLAG_SINGLE_LEVEL;
    const uint64_t groups = (h.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED) ? h.vertexCount : h.lockCount;
    const uint64_t transitions = single ? 0 : h.vertexCount - h.reducedVertexCount;
    return sizeof(h) + 4 * ((uint64_t)h.groupCount + h.transCount + groups) + (12 + 8ull * h.uvSetCount) * h.vertexCount +
           2ull * h.indexCount + 36ull * h.colliderCount + 4ull * h.softLockCount + 8ull * h.constraintCount +
           8ull * h.reducedConstraintCount + 2ull * h.reducedIndexCount + 18 * transitions;
}

const uint8_t* ClothColliders(const uint8_t* record, const ModelFileClothHead& h) {
    return record + sizeof(h) + 4ull * h.groupCount + 4ull * h.transCount +
           4ull * ((h.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED) ? h.vertexCount : h.lockCount) +
           (12 + 8ull * h.uvSetCount) * h.vertexCount + 2ull * h.indexCount;
}

// Why a part cannot be combined onto the skeleton, or null when it can.
const char* PartFault(const ModelGeometry* part, const ModelSkeleton* s) {
    const uint32_t bones = s->m_geoAnimCount;
    if (part->m_lightCount || part->m_lightningSystemCount || part->m_streakSystemCount)
        return "it has lights, lightning or streaks";
    if (part->visTables.count > 255 || part->visTables.count > s->m_visTrackCount)
        return "it has more visibility tracks than the skeleton";
    for (uint32_t t = 0; t < part->visTables.count; ++t) {
        const uint8_t* table = part->visTables.records[t];
        for (uint32_t k = 0; k < Word(table, 0); ++k) {
            const uint32_t type = Word(table, 4 + 8 * k);
            if (type == MODEL_VIS_LIGHT || type > MODEL_VIS_CLOTH) {
                LogWrite(LOG_TYPE_ERROR, "unsupported visobject");
                return "it has an unsupported visibility object";
            }
        }
    }
    const ModelLayeredMtls& layered = part->m_layeredMtls;
    uint32_t shader = 0;
    for (uint32_t i = 0; i < layered.mtlCount; ++i) {
        if (layered.mtls[i].shaderCount >= MAX_TEX_PATHS)
            return "a layered material has 16 or more layers";
        for (uint32_t k = 0; k < layered.mtls[i].shaderCount; ++k, ++shader) {
            if ((layered.shaders[6][shader] & 0x7F) >= part->texturePaths.count)
                return "a layer names a texture beyond the part's list";
            if (layered.shaders[3][shader] && !(layered.shaders[1][shader] & 0x800))
                return "a layer's texture transform lacks its flag";
        }
    }
    const ModelBinaryMtls& binary = part->m_binaryMtls;
    uint32_t texture = 0;
    for (uint32_t i = 0; i < binary.mtlCount; ++i) {
        if (binary.mtls[i].textureCount > MAX_TEX_PATHS)
            return "a binary material has more than 16 textures";
        if (binary.mtls[i].fileIndex >= part->materialPaths.count)
            return "a material names a file beyond the part's list";
        for (uint32_t k = 0; k < binary.mtls[i].textureCount; ++k, ++texture)
            if ((binary.textures[texture].texValue & 0x7F) >= part->texturePaths.count)
                return "a material names a texture beyond the part's list";
    }
    for (uint32_t i = 0; i < part->m_geoCount; ++i) {
        const uint8_t* record = part->m_geoHdrs.records[i];
        ModelFileGeoset h;
        memcpy(&h, record, sizeof(h));
        const uint32_t fvf = h.vertexFormat;
        if (!(fvf & GR_FVF_POSITION) || !(fvf & GR_FVF_GROUP) || !(fvf & GR_FVF_NORMAL) || (fvf & GR_FVF_DIFFUSE))
            return "a geoset's vertices lack a position, group or normal, or carry a colour";
        uint64_t at = sizeof(h) + 2ull * h.indexCount;
        if (h.lod1IndexCount != h.indexCount)
            at += 2ull * h.lod1IndexCount;
        if (h.lod2IndexCount != h.lod1IndexCount)
            at += 2ull * h.lod2IndexCount;
        at += (uint64_t)h.vertexCount * GrFvfGetVertexSize(fvf);
        uint64_t sum = 0;
        for (uint32_t k = 0; k < h.groupCount; ++k) {
            const uint32_t n = Word(record, at + 4 * k);
            if (n > MAX_TRANSFORM_IDS)
                return "a group has more than 4 bones";
            sum += n;
        }
        if (sum != h.boneIndexCount)
            return "a geoset's groups do not add up to its bones";
        at += 4ull * h.groupCount;
        for (uint32_t k = 0; k < h.boneIndexCount; ++k)
            if (Word(record, at + 4 * k) >= bones)
                return "a geoset names a bone the skeleton lacks";
        at += 4ull * h.boneIndexCount;
        uint32_t previous = 0;
        for (uint32_t k = 0; k < h.seamCount; ++k) {
            const uint32_t v = Word(record, at + 12 * k);
            if (v >= h.vertexCount || (k && v <= previous))
                return "a geoset's seam table runs out of order";
            previous = v;
        }
    }
    for (uint32_t i = 0; i < part->m_clothCount; ++i) {
        const uint8_t* record = part->m_clothHdrs.records[i];
        ModelFileClothHead h;
        memcpy(&h, record, sizeof(h));
        uint64_t sum = 0;
        for (uint32_t k = 0; k < h.groupCount; ++k) {
            const uint32_t n = Word(record, sizeof(h) + 4 * k);
            if (n > MAX_TRANSFORM_IDS)
                return "a cloth group has more than 4 bones";
            sum += n;
        }
        if (sum != h.transCount)
            return "a cloth's groups do not add up to its bones";
        for (uint32_t k = 0; k < h.transCount; ++k)
            if (Word(record, sizeof(h) + 4ull * h.groupCount + 4 * k) >= bones)
                return "a cloth names a bone the skeleton lacks";
        const uint8_t* colliders = ClothColliders(record, h);
        for (uint32_t k = 0; k < h.colliderCount; ++k)
            if (Word(colliders, 36 * k + 4) >= bones)
                return "a cloth collider names a bone the skeleton lacks";
    }
    const uint8_t* clouds = part->m_sClouds.get();
    for (uint32_t i = 0; i < part->cloudCount; ++i) {
        const int32_t bone = (int32_t)Word(clouds, 88 * i + 4);
        if (bone > 0 && (uint32_t)bone >= bones)
            return "a cloud names a bone the skeleton lacks";
    }
    for (uint32_t i = 0; i < part->m_emitterCount; ++i)
        if (Word(clouds, 88ull * part->cloudCount + 80 * i) >= bones)
            return "an emitter names a bone the skeleton lacks";
    return nullptr;
}

// Puts the part's elements into their sets.
void GatherPart(ComboTable* table, const ModelGeometry* part, ModelGeometry* combined, const HGrTexture* blit) {
    std::vector<uint32_t> geoTrack(part->m_geoCount), cloudTrack(part->cloudCount), clothTrack(part->m_clothCount);
    for (uint32_t t = 0; t < part->visTables.count; ++t) {
        const uint8_t* table = part->visTables.records[t];
        for (uint32_t k = 0; k < Word(table, 0); ++k) {
            const uint32_t type = Word(table, 4 + 8 * k), index = Word(table, 8 + 8 * k);
            if (type == MODEL_VIS_GEOSET)
                geoTrack[index] = t + 1;
            else if (type == MODEL_VIS_CLOUD)
                cloudTrack[index] = t + 1;
            else if (type == MODEL_VIS_CLOTH)
                clothTrack[index] = t + 1;
        }
    }
    // Clouds: the loader keeps the emitters ordered by their action points; each cloud's own
    // are found through their cloud and place.
    const uint8_t* bytes = part->m_sClouds.get();
    const uint8_t* emitters = bytes + 88ull * part->cloudCount;
    const uint8_t* planes = emitters + 80ull * part->m_emitterCount;
    const uint8_t* drags = planes + 16ull * part->obstructionPlaneCount;
    const uint8_t* types = drags + 4ull * part->obstructionPlaneCount;
    std::vector<uint32_t> start(part->cloudCount + 1, 0), emitterAt(part->m_emitterCount, NONE);
    for (uint32_t c = 0; c < part->cloudCount; ++c)
        start[c + 1] = start[c] + Word(bytes, 88 * c + 80);
    for (uint32_t e = 0; e < part->m_emitterCount; ++e) {
        const uint32_t cloud = part->emitterCloud[e];
        const uint32_t at = cloud < part->cloudCount ? start[cloud] + part->emitterPlace[e] : NONE;
        if (at < part->m_emitterCount)
            emitterAt[at] = e;
    }
    uint32_t plane = 0;
    for (uint32_t c = 0; c < part->cloudCount; ++c) {
        const uint8_t* cloud = bytes + 88ull * c;
        const uint32_t planeCount = Word(cloud, 84);
        ComboSet* set = ComboTableFindOrAdd(table, part, Word(cloud, 8), combined->m_geometryFlags, cloudTrack[c], blit);
        if (set) {
            set->clouds.emplace_back(cloud, cloud + 88);
            const uint32_t local = (uint32_t)set->clouds.size() - 1;
            for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
                if (emitterAt[k] == NONE)
                    continue;
                PartEmitter e;
                memcpy(e.bytes, emitters + 80ull * emitterAt[k], 80);
                e.cloud = local;
                set->emitters.push_back(e);
            }
            // A cloud whose emitters went missing counts those it has.
            uint32_t kept = 0;
            for (uint32_t k = start[c]; k < start[c + 1]; ++k)
                kept += emitterAt[k] != NONE;
            PutWord(set->clouds.back().data(), 80, kept);
            set->obPlanes.insert(set->obPlanes.end(), planes + 16ull * plane, planes + 16ull * (plane + planeCount));
            set->obDrags.insert(set->obDrags.end(), drags + 4ull * plane, drags + 4ull * (plane + planeCount));
            set->obTypes.insert(set->obTypes.end(), types + 4ull * plane, types + 4ull * (plane + planeCount));
        }
        plane += planeCount;
    }
    for (uint32_t i = 0; i < part->m_clothCount; ++i) {
        const uint8_t* record = part->m_clothHdrs.records[i];
        ModelFileClothHead h;
        memcpy(&h, record, sizeof(h));
        if (ComboSet* set = ComboTableFindOrAdd(table, part, h.materialIndex, combined->m_geometryFlags, clothTrack[i], blit))
            set->cloths.emplace_back(record, record + ClothBytes(h));
    }
    for (uint32_t i = 0; i < part->m_geoCount; ++i) {
        const uint8_t* record = part->m_geoHdrs.records[i];
        const uint32_t mtl = ModelFileGet<uint16_t>(record, 0);
        ComboSet* set = ComboTableFindOrAdd(table, part, mtl, combined->m_geometryFlags, geoTrack[i], blit);
        if (set && !CombineAddGeoset(set, record)) {
            PrintedName name(part->name);
            LogWrite(LOG_TYPE_ERROR, "Composite part '%s': geoset %u has another vertex format than its material's; left out",
                     name.text, i);
        }
    }
}

struct ActionEntry {
    ModelFileActionPoint point;
    uint32_t emitter;
};

// Points a skeleton's array at a new one; an array still shared with the record it was
// copied from is that record's and stays.
template <class U>
void Adopt(U& mine, const U* theirs, typename U::pointer fresh) {
    if (theirs && mine.get() == theirs->get())
        (void)mine.release();
    mine.reset(fresh);
}

ModelRecordList* ParentList(ModelSkeleton* s, ModelRecordList ModelSkeleton::*list) {
    return s->m_parent ? &(s->m_parent->*list) : nullptr;
}

void AdoptList(ModelSkeleton* s, ModelRecordList ModelSkeleton::*list, const std::vector<std::vector<uint8_t>>& records) {
    size_t bytes = sizeof(uint8_t*) * records.size();
    for (const auto& r : records)
        bytes += (r.size() + 3) & ~(size_t)3;
    uint8_t* block = new uint8_t[bytes + 1];
    uint8_t** table = (uint8_t**)block;
    uint8_t* at = block + sizeof(uint8_t*) * records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        memcpy(at, records[i].data(), records[i].size());
        table[i] = at;
        at += (records[i].size() + 3) & ~(size_t)3;
    }
    ModelRecordList& mine = s->*list;
    ModelRecordList* theirs = ParentList(s, list);
    Adopt(mine.block, theirs ? &theirs->block : nullptr, block);
    mine.records = table;
    mine.count = (uint32_t)records.size();
}

// The deformers with their bones renumbered for the reduced skeleton.
void RemapDeformers(ModelSkeleton* s, const std::vector<TransformRemap>& remap) {
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t i = 0; i < s->deformers.count; ++i) {
        const uint8_t* d = s->deformers.records[i];
        const uint32_t n = Word(d, 12);
        std::vector<uint8_t> r(d, d + 16 + 4ull * n);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t bone = Word(d, 16 + 4 * k);
            PutWord(r.data(), 16 + 4 * k, (bone && bone <= remap.size() ? remap[bone - 1].bone : NONE) + 1);
        }
        records.push_back(std::move(r));
    }
    AdoptList(s, &ModelSkeleton::deformers, records);
}

void SetRecordList(ModelRecordList* list, const std::vector<std::vector<uint8_t>>& records) {
    size_t bytes = sizeof(uint8_t*) * records.size();
    for (const auto& r : records)
        bytes += (r.size() + 3) & ~(size_t)3;
    list->block.reset(new uint8_t[bytes + 1]);
    list->records = (uint8_t**)list->block.get();
    uint8_t* at = list->block.get() + sizeof(uint8_t*) * records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        memcpy(at, records[i].data(), records[i].size());
        list->records[i] = at;
        at += (records[i].size() + 3) & ~(size_t)3;
    }
    list->count = (uint32_t)records.size();
}

struct FreePoolsAtEnd {
    ~FreePoolsAtEnd() { CombineFreePools(); }
};

}  // namespace

void ModelCombineParts(ModelGeometry* g, uint32_t partCount, ModelGeometry* const* parts, ModelSkeleton* s,
                       const HGrTexture* blitTextures, uint32_t* result) {
    ASSERT(!g->m_geoCount);
    ASSERT(!g->m_grGeosets);
    ASSERT(!g->m_geoHdrs.count);
    ASSERT(!g->m_clothCount);
    ASSERT(!g->m_clothHdrs.count);
    ASSERT(!g->m_lightningSystemCount);
    ASSERT(!g->lightning);
    FreePoolsAtEnd freePools;
    ComboTable table;
    const uint32_t entryFlags = g->m_geometryFlags;
    const PrintedName skelName(s->name);
    for (uint32_t i = 0; i < partCount; ++i)
        result[i] = 0;
    auto fail = [&](const char* why) {
        LogWrite(LOG_TYPE_ERROR, "Composite '%s' cannot be combined: %s", skelName.text, why);
        g->Unload();
        g->m_geometryFlags = entryFlags;
        for (uint32_t i = 0; i < partCount; ++i)
            result[i] = 0;
    };
    for (uint32_t i = 0; i < s->lineageCount; ++i)
        if (!s->m_lineage[i] || s->m_lineage[i]->m_geoAnimCount != s->m_geoAnimCount)
            return fail("an animation file has another bone count");

    // 1-2: admission and gathering.
    g->modelSignature = s->modelSignature;
    g->visSignature = s->visSignature;
    uint32_t classFlags = 0;
    for (uint32_t i = 0; i < partCount; ++i) {
        const ModelGeometry* part = parts[i];
        // Parts made for another skeleton are left out without a word.
        if (part->modelSignature != s->modelSignature || part->visSignature != s->visSignature)
            continue;
        if (const char* why = PartFault(part, s)) {
            PrintedName name(part->name);
            LogWrite(LOG_TYPE_ERROR, "Composite part '%s' of '%s' is left out: %s", name.text, skelName.text, why);
            continue;
        }
        result[i] = part->classFlags;
        classFlags |= part->classFlags;
        g->m_geometryFlags |= part->m_geometryFlags;
        GatherPart(&table, part, g, blitTextures);
    }
    g->classFlags = classFlags;

    // 3-6: bones used, groups, vertex runs, seams.
    std::vector<TransformRemap> remap(s->m_geoAnimCount);
    CombineMarkGroups(&table, &remap);
    CombineCopyVertices(&table, &remap);
    CombineMergeSeamGroups(&table, &remap);
    if (CombineNumberGroups(&table))
        LogWrite(LOG_TYPE_ERROR, "Too many groups for '%s'", skelName.text);
    const bool marked = g->m_geometryFlags & MODEL_GEOMETRY_FLAG_COMBINE_MARK;

    // 7: one visibility table per track of the skeleton.
    std::vector<std::vector<uint8_t>> visTables(s->m_visTrackCount, std::vector<uint8_t>(4, 0));
    auto list = [&](uint32_t track, uint32_t type, uint32_t index) {
        std::vector<uint8_t>& t = visTables[track - 1];
        PutWord(t.data(), 0, Word(t.data(), 0) + 1);
        const uint32_t pair[2] = {type, index};
        t.insert(t.end(), (const uint8_t*)pair, (const uint8_t*)pair + 8);
    };
    if (!marked)
        for (uint32_t i = 0; i < s->actionPointCount; ++i)
            if (s->actionPoints[i].key && s->actionPoints[i].visTrack)
                list(s->actionPoints[i].visTrack, MODEL_VIS_ACTION_POINT, i);
    uint32_t geoIndex = 0, clothIndex = 0, cloudIndex = 0, emitterCount = 0;
    for (const ComboSet* set : table.sets) {
        const bool geoset = set->drawn && set->vertexCount;
        if (set->visTrack) {
            if (geoset)
                list(set->visTrack, MODEL_VIS_GEOSET, geoIndex);
            for (uint32_t k = 0; k < set->cloths.size(); ++k)
                list(set->visTrack, MODEL_VIS_CLOTH, clothIndex + k);
            for (uint32_t k = 0; k < set->clouds.size(); ++k)
                list(set->visTrack, MODEL_VIS_CLOUD, cloudIndex + k);
        }
        geoIndex += geoset;
        clothIndex += (uint32_t)set->cloths.size();
        cloudIndex += (uint32_t)set->clouds.size();
        emitterCount += (uint32_t)set->emitters.size();
    }
    if (cloudIndex > MAX_CLOUDS)
        return fail("more than 256 particle clouds");

    // 8: action points, the skeleton's and one per emitter, ordered by bone.
    std::vector<ActionEntry> entries;
    if (!marked)
        for (uint32_t i = 0; i < s->actionPointCount; ++i)
            entries.push_back({s->actionPoints[i], NONE});
    uint32_t emitter = 0;
    for (const ComboSet* set : table.sets)
        for (const PartEmitter& e : set->emitters) {
            ModelFileActionPoint p = {};
            p.boneIndex = Word(e.bytes, 0);
            memcpy(p.offset, e.bytes + 4, 12);
            entries.push_back({p, emitter++});
        }
    for (const ActionEntry& e : entries) {
        TransformRemap& r = remap[e.point.boneIndex];
        if (r.boneUse == BONE_UNUSED)
            r.boneUse = BONE_KEPT;
        if (++r.actionPtCount > MAX_ACTION_POINTS_PER_BONE)
            return fail("more than 30 action points on one bone");
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ActionEntry& a, const ActionEntry& b) { return a.point.boneIndex < b.point.boneIndex; });
    std::vector<uint32_t> emitterMap(emitterCount, NONE);
    for (uint32_t i = 0; i < entries.size(); ++i)
        if (entries[i].emitter != NONE)
            emitterMap[entries[i].emitter] = i;

    // 9: the bone reduction.
    const uint32_t boneCount = s->m_geoAnimCount;
    uint32_t kept = 0;
    for (uint32_t b = boneCount; b-- > 0;) {
        if (remap[b].boneUse == BONE_UNUSED)
            continue;
        ++kept;
        const uint32_t parent = s->bones[b].boneFlags & MODEL_BONE_POP_MASK;
        if (parent && remap[parent - 1].boneUse == BONE_UNUSED)
            remap[parent - 1].boneUse = BONE_KEPT;
    }
    std::vector<uint32_t> stack;
    uint32_t transforms = 0, reduced = 0;
    for (uint32_t b = 0; b < boneCount; ++b) {
        TransformRemap& r = remap[b];
        if (r.boneUse == BONE_UNUSED)
            continue;
        uint32_t noTransform = 0;
        if (r.boneUse == BONE_TRANSFORM)
            r.transform = transforms++;
        else
            noTransform = NO_TRANSFORM;
        r.bone = reduced++;
        const uint32_t parent = s->bones[b].boneFlags & MODEL_BONE_POP_MASK;
        size_t at = stack.size();
        while (at > 0 && stack[at - 1] != parent)
            --at;
        if (parent && !at)
            return fail("a bone's parent is not its ancestor");
        const uint32_t pop = (uint32_t)(stack.size() - at);
        stack.resize(at);
        stack.push_back(b + 1);
        if (stack.size() > MODEL_BONE_DEPTH_MAX)
            return fail("the bone chain is deeper than the pose allows");
        r.flags = (s->bones[b].boneFlags & 0xC0000000) | noTransform | (r.actionPtCount << 8) | pop;
    }

    // 10: paths and materials.
    uint32_t mtlIndex = 0;
    for (ComboSet* set : table.sets)
        if (set->mtlType == ComboSet::LAYERED_MTL)
            set->mtlIndex = mtlIndex++;
    for (ComboSet* set : table.sets)
        if (set->mtlType == ComboSet::BINARY_MTL)
            set->mtlIndex = mtlIndex++;
    if (mtlIndex > 0x10000)
        return fail("more materials than 16-bit numbers reach");

    // 11: vertices, triangles and geosets.
    const bool fits = CombineWriteVertices(&table);
    CombineFreeSeamPools();
    if (!fits)
        return fail("a material's vertices are more than 16-bit numbers reach");
    CombineWriteTriangles(&table);
    CombineWriteGeosets(&table, remap, g);
    CombineBuildPathTable(table.texPaths, &g->texturePaths);
    CombineBuildPathTable(table.mtlPaths, &g->materialPaths);
    CombineWriteLayeredMtls(table, &g->m_layeredMtls);
    CombineWriteBinaryMtls(table, &g->m_binaryMtls);
    SetRecordList(&g->visTables, visTables);

    // 12: clouds and emitters, then cloths.
    const uint32_t planeCount = [&] {
        uint32_t n = 0;
        for (const ComboSet* set : table.sets) {
            ASSERT(set->obPlanes.size() == 4 * set->obDrags.size());
            ASSERT(set->obDrags.size() == set->obTypes.size());
            n += (uint32_t)set->obDrags.size() / 4;
        }
        return n;
    }();
    if (cloudIndex || emitterCount || planeCount) {
        const size_t bytes = 88ull * cloudIndex + 80ull * emitterCount + 24ull * planeCount;
        g->m_sClouds.reset(new uint8_t[bytes + 1]());
        uint8_t* clouds = g->m_sClouds.get();
        uint8_t* emitters = clouds + 88ull * cloudIndex;
        uint8_t* planes = emitters + 80ull * emitterCount;
        uint8_t* drags = planes + 16ull * planeCount;
        uint8_t* types = drags + 4ull * planeCount;
        std::vector<uint32_t> emitterCloud;
        uint32_t cloud = 0, e = 0;
        for (const ComboSet* set : table.sets) {
            for (const std::vector<uint8_t>& c : set->clouds) {
                memcpy(clouds + 88ull * cloud, c.data(), 88);
                const int32_t bone = (int32_t)Word(c.data(), 4);
                if (bone > 0)
                    PutWord(clouds + 88ull * cloud, 4, remap[bone].transform);
                PutWord(clouds + 88ull * cloud, 8, set->mtlIndex);
                ++cloud;
            }
            for (const PartEmitter& pe : set->emitters) {
                memcpy(emitters + 80ull * e, pe.bytes, 80);
                PutWord(emitters + 80ull * e, 16, emitterMap[e]);
                emitterCloud.push_back(cloud - (uint32_t)set->clouds.size() + pe.cloud);
                ++e;
            }
            for (auto [to, from] : {std::make_pair(&planes, &set->obPlanes), std::make_pair(&drags, &set->obDrags),
                                    std::make_pair(&types, &set->obTypes)}) {
                if (from->empty())
                    continue;
                memcpy(*to, from->data(), from->size());
                *to += from->size();
            }
        }
        ASSERT(e == emitterCount);
        // The emitters ordered by the low byte of their action points, as the loader keeps them.
        std::vector<uint32_t> order(emitterCount);
        for (uint32_t i = 0; i < emitterCount; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return (emitterMap[a] & 0xFF) < (emitterMap[b] & 0xFF); });
        std::vector<uint8_t> sorted(80ull * emitterCount);
        g->emitterCloud.reset(new uint8_t[emitterCount + 1]);
        g->emitterPlace.reset(new uint8_t[emitterCount + 1]);
        std::vector<uint32_t> places(cloudIndex + 1, 0);
        for (uint32_t i = 0; i < emitterCount; ++i) {
            memcpy(sorted.data() + 80ull * i, emitters + 80ull * order[i], 80);
            const uint32_t owner = emitterCloud[order[i]];
            g->emitterCloud[i] = (uint8_t)owner;
            g->emitterPlace[i] = (uint8_t)places[owner]++;
        }
        if (emitterCount)
            memcpy(emitters, sorted.data(), sorted.size());
        g->cloudCount = cloudIndex;
        g->m_emitterCount = emitterCount;
        g->obstructionPlaneCount = planeCount;
    }
    std::vector<std::vector<uint8_t>> cloths;
    for (const ComboSet* set : table.sets)
        for (const std::vector<uint8_t>& c : set->cloths) {
            std::vector<uint8_t> r = c;
            ModelFileClothHead h;
            memcpy(&h, r.data(), sizeof(h));
            uint8_t* bones = r.data() + sizeof(h) + 4ull * h.groupCount;
            for (uint32_t k = 0; k < h.transCount; ++k)
                PutWord(bones, 4 * k, remap[Word(bones, 4 * k)].transform);
            uint8_t* colliders = (uint8_t*)ClothColliders(r.data(), h);
            for (uint32_t k = 0; k < h.colliderCount; ++k)
                PutWord(colliders, 36 * k + 4, remap[Word(colliders, 36 * k + 4)].transform);
            h.materialIndex = set->mtlIndex;
            memcpy(r.data(), &h, sizeof(h));
            cloths.push_back(std::move(r));
        }
    ASSERT(cloths.size() == clothIndex);
    SetRecordList(&g->m_clothHdrs, cloths);
    g->m_clothCount = clothIndex;
    g->m_lightningSystemCount = 0;
    g->boneCountNeeded = transforms;
    if (g->cloudCount || g->m_clothCount)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_EFFECTS;

    // The skeleton takes its reduced form last, once nothing can fail.
    std::vector<uint32_t> texAnims = CombineFilterTexAnims(g->m_layeredMtls, g->m_binaryMtls, s);
    ModelTexAnim* newTexAnims = new ModelTexAnim[texAnims.size() + 1];
    for (size_t i = 0; i < texAnims.size(); ++i)
        newTexAnims[i] = s->texAnims[texAnims[i]];
    Adopt(s->texAnims, s->m_parent ? &s->m_parent->texAnims : nullptr, newTexAnims);
    s->texAnimCount = (uint32_t)texAnims.size();

    ModelFileActionPoint* points = new ModelFileActionPoint[entries.size() + 1];
    for (size_t i = 0; i < entries.size(); ++i)
        points[i] = entries[i].point;
    Adopt(s->actionPoints, s->m_parent ? &s->m_parent->actionPoints : nullptr, points);
    s->actionPointCount = (uint32_t)entries.size();

    auto reduceBones = [&](ModelSkeleton* kin) {
        ModelBone* bones = new ModelBone[kept + 1];
        uint32_t dst = 0;
        for (uint32_t b = 0; b < boneCount; ++b) {
            if (remap[b].boneUse == BONE_UNUSED)
                continue;
            ModelBone& out = bones[dst++];
            memcpy(out.pivot, s->bones[b].pivot, 12);
            out.boneFlags = remap[b].flags;
            out.keys = kin->bones[b].keys;
        }
        ASSERT(dst == kept);
        RemapDeformers(kin, remap);
        return bones;
    };
    for (uint32_t i = 0; i < s->lineageCount; ++i) {
        ModelSkeleton* kin = s->m_lineage[i];
        ModelBone* bones = reduceBones(kin);
        Adopt(kin->bones, kin->m_parent ? &kin->m_parent->bones : nullptr, bones);
        kin->m_geoAnimCount = kept;
    }
    ModelBone* bones = reduceBones(s);
    Adopt(s->bones, s->m_parent ? &s->m_parent->bones : nullptr, bones);
    s->m_geoAnimCount = kept;
    s->chunkFlags = (s->chunkFlags & ~MODEL_CHUNKFLAG_LASTPOPCOUNTMASK) | (uint32_t)stack.size();
    s->m_skeletonFlags |= MODEL_SKELETON_FLAG_COMBINED;
}
