// Combine material sets: which elements share one material, the merged texture and
// material file names, and the combined material tables.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Engine/Model/ModelCombineParts.h"

#include <string.h>

namespace MdlCombine {

ComboTable::~ComboTable() {
    for (ComboSet* set : sets)
        delete set;
}

uint32_t PathTable::Intern(const char16_t* path) {
    const uint32_t h = StrHashI(path);
    auto range = hash.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (!StrCmpI(names[it->second].c_str(), path))
            return it->second;
    const uint32_t id = (uint32_t)names.size();
    names.emplace_back(path);
    hash.emplace(h, id);
    return id;
}

namespace {

// The name made absolute against the part's folder, when the part has one.
std::u16string Absolute(const char16_t* folder, const char16_t* path) {
    if (!folder[0] || !PathIsRelative(path))
        return path;
    char16_t joined[MODEL_PATH_MAX];
    PathCombine(joined, MODEL_PATH_MAX, folder, path);
    return joined;
}

void FlagSlot(ComboTable* table, uint32_t slotWord) {
    const uint32_t slot = slotWord & 0x1F;
    if (slot < 6 && !table->slotReferenced[slot]) {
        table->slotReferenced[slot] = true;
        ++table->slotCount;
    }
}

// A slot the model has no blit texture for leaves the element out of a marked combine.
bool BlitFiltered(uint32_t slotWord, uint32_t geometryFlags, const HGrTexture* blitTextures) {
    const uint32_t slot = slotWord & 0x1F;
    return (geometryFlags & MODEL_GEOMETRY_FLAG_COMBINE_MARK) && slot < 6 && !blitTextures[slot];
}

}  // namespace

uint32_t ComboTableInternTexPath(ComboTable* table, const char16_t* folder, const char16_t* path, uint32_t slotWord) {
    const uint32_t slot = slotWord & 0x1F;
    // Every texture of one blit slot is the slot's first.
    if (slot < 6 && table->slotTexId[slot] != NONE)
        return table->slotTexId[slot];
    const uint32_t id = table->texPaths.Intern(Absolute(folder, path).c_str());
    if (slot < 6)
        table->slotTexId[slot] = id;
    return id;
}

ComboSet* ComboTableFindOrAdd(ComboTable* table, const ModelGeometry* part, uint32_t mtlIndex,
                              uint32_t geometryFlags, uint32_t visTrack, const HGrTexture* blitTextures) {
    char16_t folder[MODEL_PATH_MAX] = {};
    unsigned stream = 0;
    if (!ExtractArchiveFileId(part->name, &stream))
        PathGetFolder(folder, part->name, MODEL_PATH_MAX);
    ComboSet* set = new ComboSet;
    const ModelLayeredMtls& layered = part->m_layeredMtls;
    const ModelBinaryMtls& binary = part->m_binaryMtls;
    if (mtlIndex < layered.mtlCount) {
        uint32_t first = 0;
        for (uint32_t i = 0; i < mtlIndex; ++i)
            first += layered.mtls[i].shaderCount;
        const ModelLayeredMtl& mtl = layered.mtls[mtlIndex];
        for (uint32_t i = 0; i < mtl.shaderCount; ++i)
            if (BlitFiltered(layered.shaders[0][first + i], geometryFlags, blitTextures)) {
                delete set;
                return nullptr;
            }
        set->mtlType = ComboSet::LAYERED_MTL;
        set->layered = mtl;
        ASSERT(mtl.shaderCount < MAX_TEX_PATHS);
        for (uint32_t i = 0; i < mtl.shaderCount; ++i) {
            const uint32_t s = first + i;
            set->slots.push_back(layered.shaders[0][s]);
            set->texFlags.push_back(layered.shaders[1][s]);
            set->arguments.push_back(layered.shaders[2][s]);
            set->texTransforms.push_back(layered.shaders[3][s]);
            set->ops.push_back(layered.shaders[5][s]);
            const uint32_t path = layered.shaders[6][s];
            ASSERT((path & 0x7F) < part->texturePaths.count);
            set->texPathIndex[i] =
                ComboTableInternTexPath(table, folder, part->texturePaths.names[path & 0x7F], layered.shaders[0][s]);
            set->texWords[i] = path;
            FlagSlot(table, layered.shaders[0][s]);
        }
    } else {
        ASSERT(mtlIndex < layered.mtlCount + binary.mtlCount);
        const uint32_t number = mtlIndex - layered.mtlCount;
        uint32_t firstTexture = 0, firstAnim = 0;
        for (uint32_t i = 0; i < number; ++i) {
            firstTexture += binary.mtls[i].textureCount;
            firstAnim += binary.mtls[i].uvAnimCount;
        }
        const ModelBinaryMtl& mtl = binary.mtls[number];
        for (uint32_t i = 0; i < mtl.textureCount; ++i)
            if (BlitFiltered(binary.textures[firstTexture + i].texSlot, geometryFlags, blitTextures)) {
                delete set;
                return nullptr;
            }
        set->mtlType = ComboSet::BINARY_MTL;
        set->binary = mtl;
        ASSERT(mtl.fileIndex < part->materialPaths.count);
        set->mtlFileId = table->mtlPaths.Intern(Absolute(folder, part->materialPaths.names[mtl.fileIndex]).c_str());
        ASSERT(mtl.textureCount <= MAX_TEX_PATHS);
        for (uint32_t i = 0; i < mtl.textureCount; ++i) {
            const ModelBinaryTexture& t = binary.textures[firstTexture + i];
            set->textures.push_back(t);
            ASSERT((t.texValue & 0x7F) < part->texturePaths.count);
            set->texPathIndex[i] =
                ComboTableInternTexPath(table, folder, part->texturePaths.names[t.texValue & 0x7F], t.texSlot);
            set->texWords[i] = t.texValue;
            FlagSlot(table, t.texSlot);
        }
        for (uint32_t i = mtl.firstConst; i < mtl.endConst; ++i) {
            set->consts.push_back(binary.consts[i]);
            set->constNames.emplace_back(binary.consts[i].name ? binary.consts[i].name : "");
        }
        for (uint32_t i = 0; i < mtl.uvAnimCount; ++i)
            set->uvAnims.push_back(binary.uvAnims[firstAnim + i]);
    }
    set->visTrack = visTrack;

    uint32_t h;
    if (set->mtlType == ComboSet::LAYERED_MTL) {
        h = set->layered.flags;
        for (uint32_t i = 0; i < set->layered.shaderCount; ++i)
            h = Rotl3(h ^ set->texFlags[i] ^ set->ops[i]);
    } else {
        h = set->mtlFileId;
        for (uint32_t i = 0; i < set->binary.textureCount; ++i)
            h = Rotl3(h ^ set->texPathIndex[i]);
    }
    set->hash = h;
    auto range = table->setHash.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (ComboSetEquals(*it->second, *set)) {
            delete set;
            return it->second;
        }
    table->sets.push_back(set);
    table->setHash.emplace(h, set);
    if (set->mtlType == ComboSet::LAYERED_MTL) {
        ++table->layeredMtlCount;
        table->shaderCount += set->layered.shaderCount;
    } else {
        ++table->binaryMtlCount;
        table->binaryTextureCount += set->binary.textureCount;
        table->binaryMtlConstCount += set->binary.endConst - set->binary.firstConst;
        table->binaryMtlUVAnimCount += set->binary.uvAnimCount;
    }
    return set;
}

bool ComboSetEquals(const ComboSet& a, const ComboSet& b) {
    if (a.mtlType != b.mtlType || a.visTrack != b.visTrack)
        return false;
    if (a.mtlType == ComboSet::LAYERED_MTL) {
        const ModelLayeredMtl &x = a.layered, &y = b.layered;
        if (x.flags != y.flags || x.flags2 != y.flags2 || x.shaderCount != y.shaderCount ||
            x.sortOrder != y.sortOrder || x.mtlKey != y.mtlKey || x.pixelShaderId != y.pixelShaderId)
            return false;
        for (uint32_t i = 0; i < x.shaderCount; ++i)
            if (a.texPathIndex[i] != b.texPathIndex[i] || a.texWords[i] != b.texWords[i] ||
                (a.slots[i] & 0x1F) != (b.slots[i] & 0x1F) || a.texFlags[i] != b.texFlags[i] ||
                a.arguments[i] != b.arguments[i] || a.texTransforms[i] != b.texTransforms[i] || a.ops[i] != b.ops[i])
                return false;
        return true;
    }
    ASSERT(a.mtlType == ComboSet::BINARY_MTL);
    const ModelBinaryMtl &x = a.binary, &y = b.binary;
    if (x.flags != y.flags || x.flags2 != y.flags2 || x.fileIndex != y.fileIndex || x.textureCount != y.textureCount ||
        x.mtlKey != y.mtlKey || x.uvAnimCount != y.uvAnimCount)
        return false;
    for (uint32_t i = 0; i < x.textureCount; ++i)
        if (a.texPathIndex[i] != b.texPathIndex[i] || a.texWords[i] != b.texWords[i] ||
            a.textures[i].texFlags != b.textures[i].texFlags ||
            (a.textures[i].texSlot & 0x1F) != (b.textures[i].texSlot & 0x1F))
            return false;
    if (a.consts.size() != b.consts.size())
        return false;
    for (size_t i = 0; i < a.consts.size(); ++i)
        if (a.consts[i].value != b.consts[i].value || a.consts[i].key != b.consts[i].key)
            return false;
    for (size_t i = 0; i < a.uvAnims.size(); ++i)
        if (a.uvAnims[i].value != b.uvAnims[i].value || a.uvAnims[i].second != b.uvAnims[i].second)
            return false;
    return true;
}

void CombineBuildPathTable(const PathTable& paths, ModelNameList* out) {
    *out = {};
    const uint32_t count = (uint32_t)paths.names.size();
    if (!count)
        return;
    size_t chars = 0;
    for (const std::u16string& name : paths.names)
        chars += name.size() + 1;
    const size_t table = sizeof(char16_t*) * count;
    out->block.reset(new uint8_t[table + 2 * chars]);
    out->names = (const char16_t**)out->block.get();
    char16_t* text = (char16_t*)(out->block.get() + table);
    uint32_t index = 0;
    for (const std::u16string& name : paths.names) {
        memcpy(text, name.c_str(), 2 * (name.size() + 1));
        out->names[index++] = text;
        text += name.size() + 1;
    }
    ASSERT(index == count);
    out->count = count;
}

void CombineWriteLayeredMtls(const ComboTable& table, ModelLayeredMtls* out) {
    const uint32_t m = table.layeredMtlCount, t = table.shaderCount;
    out->block.reset(new uint32_t[7ull * m + 7ull * t + 1]());
    out->mtls = (ModelLayeredMtl*)out->block.get();
    for (unsigned k = 0; k < 7; ++k)
        out->shaders[k] = out->block.get() + 7 * m + k * t;
    uint32_t mtlIndex = 0, shaderIndex = 0;
    for (const ComboSet* set : table.sets) {
        if (set->mtlType != ComboSet::LAYERED_MTL)
            continue;
        ModelLayeredMtl mtl = set->layered;
        mtl.keyPosition = 0;
        out->mtls[mtlIndex++] = mtl;
        for (uint32_t i = 0; i < mtl.shaderCount; ++i, ++shaderIndex) {
            out->shaders[0][shaderIndex] = set->slots[i] & 0x1F;
            out->shaders[1][shaderIndex] = set->texFlags[i];
            out->shaders[2][shaderIndex] = set->arguments[i];
            out->shaders[3][shaderIndex] = set->texTransforms[i];
            out->shaders[4][shaderIndex] = 0;
            out->shaders[5][shaderIndex] = set->ops[i];
            out->shaders[6][shaderIndex] = set->texPathIndex[i] | (set->texWords[i] & ~0x7Fu);
        }
    }
    ASSERT(m == mtlIndex);
    ASSERT(t == shaderIndex);
    out->mtlCount = m;
    out->shaderCount = t;
    out->slotModeFlag = table.slotCount;
}

void CombineWriteBinaryMtls(const ComboTable& table, ModelBinaryMtls* out) {
    const uint32_t m = table.binaryMtlCount, t = table.binaryTextureCount, k = table.binaryMtlConstCount,
                   u = table.binaryMtlUVAnimCount;
    out->mtls.reset(new ModelBinaryMtl[m + 1]());
    out->textures.reset(new ModelBinaryTexture[t + 1]());
    out->consts.reset(new ModelBinaryConst[k + 1]());
    out->uvAnims.reset(new ModelBinaryUVAnim[u + 1]());
    size_t nameBytes = 1;
    for (const ComboSet* set : table.sets)
        for (const std::string& name : set->constNames)
            nameBytes += name.size() + 1;
    out->names.reset(new char[nameBytes]());
    char* name = out->names.get();
    uint32_t mtlIndex = 0, texIndex = 0, constIndex = 0, uvAnimIndex = 0;
    for (const ComboSet* set : table.sets) {
        if (set->mtlType != ComboSet::BINARY_MTL)
            continue;
        ModelBinaryMtl mtl = set->binary;
        const uint32_t constCount = mtl.endConst - mtl.firstConst;
        mtl.fileIndex = set->mtlFileId;
        mtl.keyPosition = 0;
        mtl.firstConst = constIndex;
        mtl.endConst = constIndex + constCount;
        out->mtls[mtlIndex++] = mtl;
        for (uint32_t i = 0; i < mtl.textureCount; ++i) {
            const ModelBinaryTexture& src = set->textures[i];
            out->textures[texIndex++] = {src.texFlags, set->texPathIndex[i] | (src.texValue & ~0x7Fu), src.texSlot & 0x1F};
        }
        for (uint32_t i = 0; i < constCount; ++i) {
            const ModelBinaryConst& src = set->consts[i];
            const std::string& text = set->constNames[i];
            memcpy(name, text.c_str(), text.size() + 1);
            out->consts[constIndex++] = {src.value, src.key, 0, src.constantId, name};
            name += text.size() + 1;
        }
        for (const ModelBinaryUVAnim& src : set->uvAnims)
            out->uvAnims[uvAnimIndex++] = {src.value, 0, src.second};
    }
    ASSERT(m == mtlIndex);
    ASSERT(t == texIndex);
    ASSERT(k == constIndex);
    ASSERT(u == uvAnimIndex);
    out->mtlCount = m;
    out->textureCount = t;
    out->constCount = k;
    out->uvAnimCount = u;
    out->slotModeFlag = table.slotCount;
}

std::vector<uint32_t> CombineFilterTexAnims(const ModelLayeredMtls& layered, const ModelBinaryMtls& binary,
                                            const ModelSkeleton* skeleton) {
    std::vector<bool> marked(skeleton->texAnimCount, false);
    auto mark = [&](uint32_t id) {
        if (!id)
            return;
        for (uint32_t i = 0; i < skeleton->texAnimCount; ++i)
            if (skeleton->texAnims[i].key == id) {
                marked[i] = true;
                return;
            }
    };
    for (uint32_t i = 0; i < layered.shaderCount; ++i)
        mark(layered.shaders[3][i]);
    for (uint32_t i = 0; i < binary.uvAnimCount; ++i)
        mark(binary.uvAnims[i].second);
    std::vector<uint32_t> kept;
    for (uint32_t i = 0; i < skeleton->texAnimCount; ++i)
        if (marked[i])
            kept.push_back(i);
    return kept;
}

}  // namespace MdlCombine
