// Combine geometry: the bone groups the vertices are skinned to, the vertex runs copied per
// group, the seams that weld neighbouring parts, and the combined geoset records.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/ModelCombineParts.h"
#include "Engine/Model/ModelFvf.h"

#include <algorithm>
#include <string.h>

namespace MdlCombine {

void CopyList::Append(CopyVertex* v) {
    v->prev = tail;
    v->next = nullptr;
    if (tail)
        tail->next = v;
    else
        head = v;
    tail = v;
}

void CopyList::Remove(CopyVertex* v) {
    if (v->prev)
        v->prev->next = v->next;
    else
        head = v->next;
    if (v->next)
        v->next->prev = v->prev;
    else
        tail = v->prev;
    v->prev = v->next = nullptr;
}

namespace {

uint32_t Word(const uint8_t* at, size_t offset) {
    uint32_t v;
    memcpy(&v, at + offset, 4);
    return v;
}

void MarkUsed(std::vector<TransformRemap>* remap, const GroupData* group) {
    for (uint32_t i = 0; i < group->transformCount; ++i)
        (*remap)[group->transforms[i]].boneUse = BONE_TRANSFORM;
}

// Texture coordinates equal within 1/256, pair by pair; a format without them has none to differ.
bool SameTexCoords(const ComboSet& set, const uint8_t* a, const uint8_t* b) {
    return !(set.fvf & GR_FVF_TEXCOORD_MASK) || ModelFvfTexCoordsMatch(set.fvf, set.vertexSize, a, b);
}

}  // namespace

GroupData* GroupDataIntern(ComboSet* set, uint32_t count, const uint32_t* bones) {
    ASSERT(count <= MAX_TRANSFORM_IDS);
    uint32_t sorted[MAX_TRANSFORM_IDS];
    memcpy(sorted, bones, 4 * count);
    std::sort(sorted, sorted + count);
    uint32_t h = 0;
    for (uint32_t i = 0; i < count; ++i)
        h = Rotl3(h ^ sorted[i]);
    auto range = set->groupHash.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
        GroupData* g = it->second;
        if (g->transformCount == count && !memcmp(g->transforms, sorted, 4 * count))
            return g;
    }
    GroupData* g = NewGroupData();
    g->hash = h;
    g->number = NONE;
    g->transformCount = count;
    memcpy(g->transforms, sorted, 4 * count);
    set->groupHash.emplace(h, g);
    set->groups.push_back(g);
    return g;
}

bool CombineAddGeoset(ComboSet* set, const uint8_t* record) {
    PartGeoset p = {};
    memcpy(&p.h, record, sizeof(p.h));
    if (set->geosets.empty() && !set->vertexCount) {
        set->fvf = p.h.vertexFormat;
        set->vertexSize = GrFvfGetVertexSize(p.h.vertexFormat);
    } else if (set->fvf != p.h.vertexFormat) {
        return false;
    }
    const uint8_t* at = record + sizeof(p.h);
    p.lists[0] = at;
    at += 2ull * p.h.indexCount;
    p.lists[1] = p.lists[0];
    if (p.h.lod1IndexCount != p.h.indexCount) {
        p.lists[1] = at;
        at += 2ull * p.h.lod1IndexCount;
    }
    p.lists[2] = p.lists[1];
    if (p.h.lod2IndexCount != p.h.lod1IndexCount) {
        p.lists[2] = at;
        at += 2ull * p.h.lod2IndexCount;
    }
    p.vertices = at;
    at += (size_t)p.h.vertexCount * set->vertexSize;
    p.groupCounts = at;
    at += 4ull * p.h.groupCount;
    p.bones = at;
    at += 4ull * p.h.boneIndexCount;
    p.seams = at;
    p.vertexRemap.assign(p.h.vertexCount, NONE);
    set->vertexCount += p.h.vertexCount;
    set->indexCounts[0] += p.h.indexCount;
    set->indexCounts[1] += p.h.lod1IndexCount;
    set->indexCounts[2] += p.h.lod2IndexCount;
    set->geosets.push_back(std::move(p));
    return true;
}

void CombineMarkGroups(ComboTable* table, std::vector<TransformRemap>* remap) {
    for (ComboSet* set : table->sets) {
        for (PartGeoset& p : set->geosets) {
            uint32_t bone = 0;
            p.groupRemap.resize(p.h.groupCount);
            for (uint32_t k = 0; k < p.h.groupCount; ++k) {
                const uint32_t n = Word(p.groupCounts, 4 * k);
                uint32_t bones[MAX_TRANSFORM_IDS];
                for (uint32_t b = 0; b < n; ++b)
                    bones[b] = Word(p.bones, 4 * (bone + b));
                p.groupRemap[k] = GroupDataIntern(set, n, bones);
                bone += n;
            }
            ASSERT(bone == p.h.boneIndexCount);
        }
        for (std::vector<uint8_t>& cloth : set->cloths) {
            ModelFileClothHead h;
            memcpy(&h, cloth.data(), sizeof(h));
            const uint8_t* sizes = cloth.data() + sizeof(h);
            const uint8_t* bones = sizes + 4ull * h.groupCount;
            uint32_t used = 0;
            for (uint32_t k = 0; k < h.groupCount; ++k) {
                const uint32_t n = Word(sizes, 4 * k);
                uint32_t group[MAX_TRANSFORM_IDS];
                for (uint32_t b = 0; b < n; ++b) {
                    group[b] = Word(bones, 4 * (used + b));
                    (*remap)[group[b]].boneUse = BONE_TRANSFORM;
                }
                GroupDataIntern(set, n, group)->flags |= GROUP_FLAG_CLOTH;
                used += n;
            }
            ASSERT(used == h.transCount);
            const uint8_t* colliders = bones + 4ull * h.transCount +
                                       4ull * ((h.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED) ? h.vertexCount : h.lockCount) +
                                       (12 + 8ull * h.uvSetCount) * h.vertexCount + 2ull * h.indexCount;
            for (uint32_t k = 0; k < h.colliderCount; ++k) {
                uint32_t bone = Word(colliders, 36 * k + 4);
                (*remap)[bone].boneUse = BONE_TRANSFORM;
                GroupDataIntern(set, 1, &bone)->flags |= GROUP_FLAG_CLOTH;
            }
        }
        for (const std::vector<uint8_t>& cloud : set->clouds) {
            const int32_t bone = (int32_t)Word(cloud.data(), 4);
            if (bone > 0)
                (*remap)[bone].boneUse = BONE_TRANSFORM;
        }
    }
}

void CombineCopyVertices(ComboTable* table, std::vector<TransformRemap>* remap) {
    for (ComboSet* set : table->sets) {
        const uint32_t groupAt = GrFvfGetElementOffset(set->fvf, GR_FVF_GROUP);
        const uint32_t normalAt = GrFvfGetElementOffset(set->fvf, GR_FVF_NORMAL);
        for (uint32_t gi = 0; gi < set->geosets.size(); ++gi) {
            PartGeoset& p = set->geosets[gi];
            uint32_t seam = 0;
            auto nextSeam = [&]() { return seam < p.h.seamCount ? Word(p.seams, 12 * seam) : NONE; };
            uint32_t v = 0;
            while (v < p.h.vertexCount) {
                const uint8_t* src = p.vertices + (size_t)v * set->vertexSize;
                const uint32_t groupIndex = Word(src, groupAt);
                GroupData* group = p.groupRemap[groupIndex];
                CopyVertex* cv = NewCopyVertex();
                cv->geoset = gi;
                cv->firstSrcIndex = v;
                cv->srcVert = src;
                if (v != nextSeam()) {
                    MarkUsed(remap, group);
                    uint32_t end = v + 1;
                    while (end < p.h.vertexCount && end != nextSeam() &&
                           Word(p.vertices + (size_t)end * set->vertexSize, groupAt) == groupIndex)
                        ++end;
                    cv->vertexCount = end - v;
                    group->verts.Append(cv);
                    group->flags |= GROUP_FLAG_VERTEX;
                    v = end;
                    continue;
                }
                cv->vertexCount = 1;
                const uint32_t k1 = Word(p.seams, 12 * seam + 4), k2 = Word(p.seams, 12 * seam + 8);
                ++seam;
                ++v;
                SeamVertex* sv = nullptr;
                auto range = table->seamHash.equal_range(k1 + k2);
                for (auto it = range.first; it != range.second && !sv; ++it)
                    if (it->second->key1 == k1 && it->second->key2 == k2)
                        sv = it->second;
                SeamCopyCmd* match = nullptr;
                if (sv) {
                    for (SeamCopyCmd* c = sv->cmdHead; c && !match; c = c->next)
                        if (c->set == set && SameTexCoords(*set, c->copy->srcVert, src))
                            match = c;
                } else {
                    sv = NewSeamVertex();
                    sv->key1 = k1;
                    sv->key2 = k2;
                    memcpy(sv->position, src, 12);
                    memcpy(sv->normal, src + normalAt, 12);
                    table->seamHash.emplace(k1 + k2, sv);
                    table->seams.push_back(sv);
                }
                SeamGroup* sg = NewSeamGroup();
                sg->group = group;
                if (sv->groupTail)
                    sv->groupTail->next = sg;
                else
                    sv->groupHead = sg;
                sv->groupTail = sg;
                if (match) {
                    match->verts.Append(cv);
                    continue;
                }
                SeamCopyCmd* cmd = NewSeamCopyCmd();
                cmd->copy = cv;
                cmd->group = group;
                cmd->set = set;
                if (sv->cmdTail)
                    sv->cmdTail->next = cmd;
                else
                    sv->cmdHead = cmd;
                sv->cmdTail = cmd;
                cv->seamVert = sv;
                group->verts.Append(cv);
                group->flags |= GROUP_FLAG_VERTEX;
            }
            ASSERT(seam == p.h.seamCount);
        }
    }
}

void CombineMergeSeamGroups(ComboTable* table, std::vector<TransformRemap>* remap) {
    for (SeamVertex* sv : table->seams) {
        uint32_t bones[MAX_TRANSFORM_IDS];
        uint32_t count = 0;
        std::vector<uint32_t> dropped;
        for (SeamGroup* sg = sv->groupHead; sg; sg = sg->next)
            for (uint32_t i = 0; i < sg->group->transformCount; ++i) {
                const uint32_t bone = sg->group->transforms[i];
                if ((*remap)[bone].boneUse == BONE_UNUSED || std::find(bones, bones + count, bone) != bones + count ||
                    std::find(dropped.begin(), dropped.end(), bone) != dropped.end())
                    continue;
                if (count == MAX_TRANSFORM_IDS) {
                    LogWrite(LOG_TYPE_ERROR, "too many seam groups for combine");
                    dropped.push_back(bone);
                    continue;
                }
                bones[count++] = bone;
            }
        if (!count) {
            for (SeamGroup* sg = sv->groupHead; sg; sg = sg->next)
                MarkUsed(remap, sg->group);
            continue;
        }
        for (SeamCopyCmd* cmd = sv->cmdHead; cmd; cmd = cmd->next) {
            GroupData* g = GroupDataIntern(cmd->set, count, bones);
            if (g == cmd->group)
                continue;
            GroupData* old = cmd->group;
            old->verts.Remove(cmd->copy);
            if (!old->verts.head)
                old->flags &= ~GROUP_FLAG_VERTEX;
            g->verts.Append(cmd->copy);
            g->flags |= GROUP_FLAG_VERTEX;
            cmd->group = g;
        }
    }
}

bool CombineNumberGroups(ComboTable* table) {
    bool tooMany = false;
    for (ComboSet* set : table->sets) {
        uint32_t number = 0;
        for (GroupData* g : set->groups)
            if (g->flags)
                g->number = number++;
        set->numberedGroups = number;
        if (number > GR_GEOSET_MAX_GROUPS) {
            tooMany = true;
            // The graphics layer refuses the geoset: the set is left undrawn.
            set->drawn = false;
        }
    }
    return tooMany;
}

bool CombineWriteVertices(ComboTable* table) {
    for (ComboSet* set : table->sets) {
        if (!set->drawn || !set->vertexCount)
            continue;
        const uint32_t size = set->vertexSize;
        const uint32_t groupAt = GrFvfGetElementOffset(set->fvf, GR_FVF_GROUP);
        const uint32_t normalAt = GrFvfGetElementOffset(set->fvf, GR_FVF_NORMAL);
        set->verts.resize((size_t)set->vertexCount * size);
        uint8_t* dst = set->verts.data();
        uint32_t out = 0;
        for (GroupData* g : set->groups)
            for (CopyVertex* cv = g->verts.head; cv; cv = cv->next) {
                PartGeoset& p = set->geosets[cv->geoset];
                ASSERT(dst + (size_t)cv->vertexCount * size <= set->verts.data() + set->verts.size());
                for (uint32_t k = 0; k < cv->vertexCount; ++k, dst += size) {
                    memcpy(dst, cv->srcVert + (size_t)k * size, size);
                    memcpy(dst + groupAt, &g->number, 4);
                    p.vertexRemap[cv->firstSrcIndex + k] = out + k;
                }
                if (SeamVertex* sv = cv->seamVert) {
                    ASSERT(cv->vertexCount == 1);
                    memcpy(dst - size, sv->position, 12);
                    memcpy(dst - size + normalAt, sv->normal, 12);
                    for (SeamCopyCmd* cmd = sv->cmdHead; cmd; cmd = cmd->next) {
                        if (cmd->copy != cv)
                            continue;
                        for (CopyVertex* shared = cmd->verts.head; shared; shared = shared->next) {
                            ASSERT(shared->vertexCount == 1 && !shared->seamVert);
                            set->geosets[shared->geoset].vertexRemap[shared->firstSrcIndex] = out;
                        }
                        cmd->verts = {};
                    }
                }
                out += cv->vertexCount;
            }
        set->verts.resize((size_t)out * size);
        // The level lists hold 16-bit vertex numbers.
        if (out > 0x10000)
            return false;
    }
    return true;
}

void CombineWriteTriangles(ComboTable* table) {
    for (ComboSet* set : table->sets) {
        if (!set->drawn || !set->vertexCount)
            continue;
        for (unsigned level = 0; level < 3; ++level) {
            std::vector<uint16_t>& tris = set->tris[level];
            tris.resize(set->indexCounts[level]);
            uint16_t* dst = tris.data();
            for (const PartGeoset& p : set->geosets) {
                const uint32_t counts[3] = {p.h.indexCount, p.h.lod1IndexCount, p.h.lod2IndexCount};
                const uint32_t* remap = p.vertexRemap.data();
                const uint8_t* src = p.lists[level];
                for (uint32_t i = 0; i < counts[level]; ++i) {
                    uint16_t index;
                    memcpy(&index, src + 2ull * i, 2);
                    *dst++ = (uint16_t)remap[index];
                }
            }
            ASSERT(dst == tris.data() + tris.size());
        }
    }
}

void CombineWriteGeosets(ComboTable* table, const std::vector<TransformRemap>& remap, ModelGeometry* out) {
    struct Record {
        const ComboSet* set;
        ModelFileGeoset h;
        std::vector<uint32_t> groupCounts, transforms;
        size_t bytes;
    };
    std::vector<Record> records;
    size_t bytes = 0;
    for (const ComboSet* set : table->sets) {
        if (!set->drawn || !set->vertexCount)
            continue;
        Record r = {set, {}, {}, {}, 0};
        for (const GroupData* g : set->groups) {
            if (!g->flags)
                continue;
            r.groupCounts.push_back(g->transformCount);
            for (uint32_t i = 0; i < g->transformCount; ++i) {
                ASSERT(remap[g->transforms[i]].transform != NONE);
                r.transforms.push_back(remap[g->transforms[i]].transform);
            }
        }
        ModelFileGeoset& h = r.h;
        h.materialIndex = (uint16_t)set->mtlIndex;
        h.indexCount = (uint32_t)set->tris[0].size();
        h.lod1IndexCount = (uint32_t)set->tris[1].size();
        h.lod2IndexCount = (uint32_t)set->tris[2].size();
        h.vertexCount = (uint32_t)(set->verts.size() / set->vertexSize);
        h.vertexFormat = set->fvf;
        h.groupCount = (uint32_t)r.groupCounts.size();
        h.boneIndexCount = (uint32_t)r.transforms.size();
        r.bytes = sizeof(h) + 2 * set->tris[0].size() + set->verts.size() + 4 * (r.groupCounts.size() + r.transforms.size());
        if (h.lod1IndexCount != h.indexCount)
            r.bytes += 2 * set->tris[1].size();
        if (h.lod2IndexCount != h.lod1IndexCount)
            r.bytes += 2 * set->tris[2].size();
        r.bytes = (r.bytes + 3) & ~(size_t)3;
        bytes += r.bytes;
        records.push_back(std::move(r));
    }
    // One block: the record pointers, then the records in the loader's form.
    ModelRecordList& list = out->m_geoHdrs;
    const size_t pointers = sizeof(uint8_t*) * records.size();
    list.block.reset(new uint8_t[pointers + bytes + 1]);
    list.records = (uint8_t**)list.block.get();
    uint8_t* at = list.block.get() + pointers;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        list.records[i] = at;
        uint8_t* dst = at;
        auto put = [&dst](const void* data, size_t n) {
            if (n)
                memcpy(dst, data, n);
            dst += n;
        };
        put(&r.h, sizeof(r.h));
        put(r.set->tris[0].data(), 2 * r.set->tris[0].size());
        if (r.h.lod1IndexCount != r.h.indexCount)
            put(r.set->tris[1].data(), 2 * r.set->tris[1].size());
        if (r.h.lod2IndexCount != r.h.lod1IndexCount)
            put(r.set->tris[2].data(), 2 * r.set->tris[2].size());
        put(r.set->verts.data(), r.set->verts.size());
        put(r.groupCounts.data(), 4 * r.groupCounts.size());
        put(r.transforms.data(), 4 * r.transforms.size());
        ASSERT(dst <= at + r.bytes);
        at += r.bytes;
    }
    list.count = (uint32_t)records.size();
    out->m_geoCount = list.count;
}

}  // namespace MdlCombine
