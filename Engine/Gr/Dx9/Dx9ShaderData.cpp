#include "Engine/Gr/Dx9/Dx9ShaderData.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrMaterial.h"

#include <string.h>

// Shader flag word bit that marks the pass's shader flags with 0x10.
constexpr uint32_t DX_SHADER_FLAG_WORD_PASS_BIT = 0x1000;
constexpr uint32_t DX_PASS_SHADER_FLAG = 0x10;

// Version tokens: 0xFFFF.... pixel shader, 0xFFFE.... vertex shader.
constexpr uint32_t DX_VERSION_PIXEL = 0xFFFF;
constexpr uint32_t DX_VERSION_VERTEX = 0xFFFE;
constexpr uint32_t DX_END_TOKEN = 0x0000FFFF;
constexpr uint32_t DX_COMMENT_TOKEN = 0xFFFE;  // low half; the comment's length in bits 16-30

// Generator descriptor sources the generator cannot take, and the depth source.
constexpr uint32_t DX_COORD_SOURCE_MASK = 0xF;
constexpr uint32_t DX_COORD_SOURCE_DEPTH = 13;

// The Direct3D 9 states a block may name: a device refuses any other number, and a refused
// state change stops the driver. Render states 0-31 and 32-63, then sampler states 1-13.
constexpr uint32_t DX_RENDER_STATES_LOW = 0x3FD9C380;   // 7-9, 14-16, 19, 20, 22-29
constexpr uint32_t DX_RENDER_STATES_HIGH = 0x1FF1007C;  // 34-38, 48, 52-60
constexpr uint32_t DX_SAMPLER_STATES = 0x3FFE;

static uint32_t Word(const uint8_t* p) {
    return MemLoad32(p);
}

static const uint8_t* Target(const uint8_t* field) {
    return field + (int32_t)Word(field);
}

static const uint8_t* Entry(const uint8_t* table, uint32_t index) {
    return Target(table + 4 * (size_t)index);
}

static uint32_t Bits(uint32_t mask) {
    return (uint32_t)__builtin_popcount(mask);
}

uint32_t DxDataSamplerCount(const uint8_t* chunk) {
    return Word(chunk + 8);
}

uint32_t DxDataShaderCount(const uint8_t* chunk) {
    return Word(chunk + 16);
}

uint32_t DxDataTechniqueCount(const uint8_t* chunk) {
    return Word(chunk + 24);
}

DxDataSampler DxDataGetSampler(const uint8_t* chunk, uint32_t index) {
    const uint8_t* e = Entry(Target(chunk + 12), index);
    return {Word(e), Word(e + 4), (const uint32_t*)Target(e + 8)};
}

DxDataShader DxDataGetShader(const uint8_t* chunk, uint32_t index) {
    const uint8_t* e = Entry(Target(chunk + 20), index);
    return {Word(e + 8), (const uint32_t*)Target(e + 12), Word(e + 16), (const uint32_t*)Target(e + 20),
            Target(e + 24)};
}

const char* DxDataShaderName(const DxDataShader& shader, uint32_t constant) {
    return (const char*)Entry(shader.nameTable, constant);
}

DxDataTechnique DxDataGetTechnique(const uint8_t* chunk, uint32_t index) {
    const uint8_t* e = Entry(Target(chunk + 28), index);
    return {Word(e), (const char*)Target(e + 8), Word(e + 16), Target(e + 20), MemLoad16(e + 24),
            MemLoad16(e + 26)};
}

DxDataPass DxDataGetPass(const DxDataTechnique& technique, uint32_t index) {
    const uint8_t* e = Entry(technique.passTable, index);
    DxDataPass p;
    p.id = Word(e);
    p.renderStateLength = Word(e + 8);
    p.renderStates = (const uint32_t*)Target(e + 12);
    p.samplerCount = Word(e + 16);
    p.samplerIndices = (const uint32_t*)Target(e + 20);
    p.pixelShader = Word(e + 24);
    p.vertexShader = Word(e + 28);
    p.texCoordCount = Word(e + 32);
    p.texCoords = (const uint32_t*)Target(e + 36);
    p.transforms = (const uint32_t*)Target(e + 40);
    p.shaderFlags = Word(e + 44);
    p.passFlags = Word(e + 48);
    return p;
}

// Validation works on byte positions from the chunk's start, in 64-bit arithmetic, so that
// no offset or count can wrap a position back inside.
namespace {

struct Checker {
    const uint8_t* base;
    uint64_t end;  // 8 + the size field

    // The target of the offset field at position field, when bytes of it (at least one, the
    // position itself) lie before limit and it sits on a word boundary.
    bool Follow(uint64_t field, uint64_t bytes, uint64_t limit, uint64_t* target) const {
        int64_t t = (int64_t)field + (int32_t)Word(base + field);
        if (t < 0 || (t & 3) || (uint64_t)t + (bytes ? bytes : 1) > limit)
            return false;
        *target = (uint64_t)t;
        return true;
    }
    // A NUL-terminated name at the offset field's target, ending before limit.
    bool Name(uint64_t field, uint64_t limit) const {
        int64_t t = (int64_t)field + (int32_t)Word(base + field);
        if (t < 0 || (uint64_t)t >= limit)
            return false;
        return memchr(base + t, 0, (size_t)(limit - (uint64_t)t)) != nullptr;
    }
    uint32_t At(uint64_t position) const { return Word(base + position); }
};

bool CheckSampler(const Checker& c, uint64_t entry) {
    uint32_t length = c.At(entry + 4);
    if (!length)
        return true;  // no states: the sampler's states return to their defaults
    uint64_t block;
    if (!c.Follow(entry + 8, 4 * (uint64_t)length, c.end, &block))
        return false;
    uint32_t mask = c.At(block);
    return length == 1 + Bits(mask) && !(mask & ~DX_SAMPLER_STATES);
}

// A shader entry is copied by the caches as its header and size bytes, so everything it
// refers to lies within those.
bool CheckShader(const Checker& c, uint64_t entry) {
    uint64_t limit = entry + 8 + (uint64_t)c.At(entry + 4);
    if (limit > c.end || limit < entry + DX_DATA_SHADER_BYTES)
        return false;
    uint64_t position;
    if (!c.Follow(entry + 12, 4 * (uint64_t)c.At(entry + 8), limit, &position))
        return false;
    uint32_t constants = c.At(entry + 16);
    if (!constants)
        return true;
    uint64_t registers, names;
    if (!c.Follow(entry + 20, 4 * (uint64_t)constants, limit, &registers) ||
        !c.Follow(entry + 24, 4 * (uint64_t)constants, limit, &names))
        return false;
    for (uint32_t i = 0; i < constants; ++i)
        if (!c.Name(names + 4 * (uint64_t)i, limit))
            return false;
    // A constant of no registers binds nothing and would load nothing.
    for (uint32_t i = 0; i < constants; ++i)
        if (!(c.At(registers + 4 * (uint64_t)i) >> 16))
            return false;
    return true;
}

// Whether the bytecode's end token lies within its tokens as a device finds it: comments
// and, from shader model 2, instructions are skipped by their lengths; shader model 1
// streams are searched token by token.
bool EndWithin(const Checker& c, uint64_t tokens, uint32_t count) {
    uint32_t major = c.At(tokens) >> 8 & 0xFF;
    uint64_t at = 1;
    while (at < count) {
        uint32_t token = c.At(tokens + 4 * at);
        if (token == DX_END_TOKEN)
            return true;
        if ((token & 0xFFFF) == DX_COMMENT_TOKEN)
            at += 1 + (token >> 16 & 0x7FFF);
        else if (major >= 2)
            at += 1 + (token >> 24 & 0xF);
        else
            ++at;
    }
    return false;
}

// The shader entry index names an entry whose version token is of that kind and whose
// bytecode a device reads to its end without leaving the tokens.
bool ShaderOfKind(const Checker& c, uint64_t shaderTable, uint32_t shaderCount, uint32_t index, uint32_t kind) {
    if (index >= shaderCount)
        return false;
    uint64_t entry = shaderTable + 4 * (uint64_t)index;
    entry = (uint64_t)((int64_t)entry + (int32_t)c.At(entry));  // checked with the entries
    uint32_t count = c.At(entry + 8);
    if (!count)
        return false;
    uint64_t tokens = (uint64_t)((int64_t)(entry + 12) + (int32_t)c.At(entry + 12));
    return c.At(tokens) >> 16 == kind && EndWithin(c, tokens, count);
}

bool CheckPass(const Checker& c, uint64_t pass, uint64_t shaderTable, uint32_t shaderCount, uint32_t samplerCount) {
    if (c.At(pass) != MMAT_DATA_CHUNK_PASS)
        return false;
    uint32_t rsLength = c.At(pass + 8);
    if (rsLength) {
        uint64_t block;
        if (!c.Follow(pass + 12, 4 * (uint64_t)rsLength, c.end, &block) || rsLength < 2)
            return false;
        uint32_t low = c.At(block), high = c.At(block + 4);
        if (rsLength != 2 + Bits(low) + Bits(high) || (low & ~DX_RENDER_STATES_LOW) || (high & ~DX_RENDER_STATES_HIGH))
            return false;
    }
    uint32_t samplers = c.At(pass + 16);
    if (samplers > DX_SHADER_MAX_SAMPLERS)
        return false;
    if (samplers) {
        uint64_t list;
        if (!c.Follow(pass + 20, 4 * (uint64_t)samplers, c.end, &list))
            return false;
        for (uint32_t i = 0; i < samplers; ++i)
            if (c.At(list + 4 * (uint64_t)i) >= samplerCount)
                return false;
    }
    if (!ShaderOfKind(c, shaderTable, shaderCount, c.At(pass + 24), DX_VERSION_PIXEL))
        return false;
    uint32_t vertexShader = c.At(pass + 28);
    if (vertexShader < shaderCount && !ShaderOfKind(c, shaderTable, shaderCount, vertexShader, DX_VERSION_VERTEX))
        return false;
    uint32_t coords = c.At(pass + 32);
    if (coords > DX_SHADER_MAX_TEXCOORDS)
        return false;
    if (coords) {
        uint64_t words, transforms;
        if (!c.Follow(pass + 36, 4 * (uint64_t)coords, c.end, &words) ||
            !c.Follow(pass + 40, 4 * (uint64_t)coords, c.end, &transforms))
            return false;
        if (vertexShader >= shaderCount &&
            !DxShaderDataCoordsGenerate(coords, (const uint32_t*)(c.base + words)))
            return false;
    }
    return true;
}

bool CheckTechnique(const Checker& c, uint64_t technique, uint64_t shaderTable, uint32_t shaderCount,
                    uint32_t samplerCount) {
    if (c.At(technique) != MMAT_DATA_CHUNK_TECHNIQUE || !c.Name(technique + 8, c.end))
        return false;
    uint32_t passes = c.At(technique + 16);
    uint64_t table;
    if (!c.Follow(technique + 20, 4 * (uint64_t)passes, c.end, &table))
        return false;
    for (uint32_t i = 0; i < passes; ++i) {
        uint64_t pass;
        if (!c.Follow(table + 4 * (uint64_t)i, DX_DATA_PASS_BYTES, c.end, &pass) ||
            !CheckPass(c, pass, shaderTable, shaderCount, samplerCount))
            return false;
    }
    return true;
}

}  // namespace

bool IDxShaderBinaryValidate(const void* chunk) {
    const uint8_t* base = (const uint8_t*)chunk;
    if (!base || ((uintptr_t)base & 3))
        return false;
    Checker c{base, 8 + (uint64_t)Word(base + 4)};
    if (Word(base) != DX_SHADER_DATA_CHUNK || c.end < DX_DATA_HEADER_BYTES)
        return false;
    uint32_t samplerCount = c.At(8), shaderCount = c.At(16), techniqueCount = c.At(24);
    uint64_t samplerTable, shaderTable = 0, techniqueTable;
    if (!c.Follow(12, 4 * (uint64_t)samplerCount, c.end, &samplerTable))
        return false;
    if (shaderCount && !c.Follow(20, 4 * (uint64_t)shaderCount, c.end, &shaderTable))
        return false;
    if (!c.Follow(28, 4 * (uint64_t)techniqueCount, c.end, &techniqueTable))
        return false;
    for (uint32_t i = 0; i < samplerCount; ++i) {
        uint64_t entry;
        if (!c.Follow(samplerTable + 4 * (uint64_t)i, DX_DATA_SAMPLER_BYTES, c.end, &entry) || !CheckSampler(c, entry))
            return false;
    }
    for (uint32_t i = 0; i < shaderCount; ++i) {
        uint64_t entry;
        if (!c.Follow(shaderTable + 4 * (uint64_t)i, DX_DATA_SHADER_BYTES, c.end, &entry) || !CheckShader(c, entry))
            return false;
    }
    for (uint32_t i = 0; i < techniqueCount; ++i) {
        uint64_t technique;
        if (!c.Follow(techniqueTable + 4 * (uint64_t)i, DX_DATA_TECHNIQUE_BYTES, c.end, &technique) ||
            !CheckTechnique(c, technique, shaderTable, shaderCount, samplerCount))
            return false;
    }
    return true;
}

bool DxShaderDataCoordsGenerate(uint32_t count, const uint32_t* texCoords) {
    bool plainDepth = false;
    for (uint32_t i = 0; i < count; ++i)
        plainDepth |= texCoords[i] == DX_COORD_SOURCE_DEPTH;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w = texCoords[i];
        if (w == DX_SHADER_NONE)
            continue;
        uint32_t source = w & DX_COORD_SOURCE_MASK;
        // The depth source reads the clip position, which only a plain depth word keeps.
        if (source >= 14 || (source == DX_COORD_SOURCE_DEPTH && !plainDepth))
            return false;
    }
    return true;
}

static bool LetterTakes(char letter, uint32_t quality, bool* other) {
    *other = false;
    switch (letter) {
    case 'h':
        return quality >= 3;
    case 'm':
        return quality >= 2;
    case 'l':
        return quality >= 1;
    default:
        *other = true;
        return true;
    }
}

uint32_t DxShaderDataChooseTechnique(const uint8_t* chunk, DxTechniqueRule rule, uint32_t quality,
                                     uint32_t psVersion, uint32_t vsVersion, uint32_t shaderId) {
    if (!quality)
        return DX_SHADER_NO_TECHNIQUE;
    uint32_t count = DxDataTechniqueCount(chunk);
    uint32_t last = DX_SHADER_NO_TECHNIQUE;
    for (uint32_t i = 0; i < count; ++i) {
        DxDataTechnique t = DxDataGetTechnique(chunk, i);
        if (rule == DX_TECHNIQUE_RULE_VERSIONED && (t.psVersion > psVersion || t.vsVersion > vsVersion))
            continue;
        last = i;
        bool other;
        if (LetterTakes(t.name[0], quality, &other)) {
            if (other)
                LogWrite(LOG_TYPE_ERROR, "Invalid shader technique name for %u.", shaderId);
            return i;
        }
    }
    return last;
}

void DxShaderDataGetEntry(const uint8_t* chunk, uint32_t index, DxShaderEntryView* out) {
    DxDataShader s = DxDataGetShader(chunk, index);
    out->names.SetCount(s.constantCount);
    for (uint32_t i = 0; i < s.constantCount; ++i)
        out->names[i] = DxDataShaderName(s, i);
    out->entry.tokenCount = s.tokenCount;
    out->entry.tokens = s.tokens;
    out->entry.constantCount = s.constantCount;
    out->entry.registerWords = s.registerWords;
    out->entry.names = out->names.Ptr();
}

void DxPassDestroyRun(DxPass* passes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        delete[] passes[i].samplerLayers;
        delete[] passes[i].transforms;
        delete[] passes[i].samplerWords;
        passes[i] = DxPass{};
    }
}

void DxPassArrayResize(DxPassArray* passes, uint32_t count) {
    if (count < passes->Count())
        DxPassDestroyRun(passes->Ptr() + count, passes->Count() - count);
    passes->SetCountZero(count);
}

uint32_t DxShaderDataAnisotropy(bool anisotropicChosen, uint32_t capabilityBits) {
    if (!anisotropicChosen)
        return 0;
    if (capabilityBits & 0x8)
        return 16;
    if (capabilityBits & 0x4)
        return 8;
    if (capabilityBits & 0x2)
        return 4;
    return 0;
}

// The value of state bit in a block {mask, values}; the block must have the bit.
static uint32_t BlockValue(const uint32_t* block, uint32_t bit) {
    return MemLoad32(block + 1 + Bits(block[0] & ((1u << bit) - 1)));
}

static bool TakesOverride(const uint32_t* block, uint32_t a) {
    uint32_t mask = block[0];
    if ((mask & (1u << DX_SAMP_MINFILTER)) && BlockValue(block, DX_SAMP_MINFILTER) == 1)
        return false;
    if (mask & (1u << DX_SAMP_MIPFILTER)) {
        uint32_t mip = BlockValue(block, DX_SAMP_MIPFILTER);
        if (mip == 0 || mip == 1)
            return false;
    }
    if ((mask & (1u << DX_SAMP_MAXANISOTROPY)) && BlockValue(block, DX_SAMP_MAXANISOTROPY) > a)
        return false;
    return true;
}

static const uint32_t s_emptyBlock[1] = {0};

uint32_t* DxShaderDataBuildSamplerWords(const uint8_t* chunk, const DxDataPass& pass, uint32_t a) {
    constexpr uint32_t overrideBits =
        1u << DX_SAMP_MINFILTER | 1u << DX_SAMP_MIPFILTER | 1u << DX_SAMP_MAXANISOTROPY;
    uint32_t n = pass.samplerCount;
    const uint32_t* blocks[DX_SHADER_MAX_SAMPLERS];
    uint32_t size = n + 1;
    for (uint32_t i = 0; i < n; ++i) {
        DxDataSampler s = DxDataGetSampler(chunk, pass.samplerIndices[i]);
        // A sampler without states is the empty block: its states return to their defaults.
        blocks[i] = s.blockLength ? s.block : s_emptyBlock;
        size += 1 + Bits(blocks[i][0]);
        if (a)
            size += Bits(overrideBits & ~blocks[i][0]);
    }
    uint32_t* words = new uint32_t[size];
    words[0] = n;
    uint32_t at = n + 1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t* block = blocks[i];
        uint32_t mask = block[0];
        bool takes = a && TakesOverride(block, a);
        uint32_t newMask = takes ? mask | overrideBits : mask;
        words[1 + i] = at;
        uint32_t* out = words + at;
        out[0] = newMask;
        uint32_t v = 1;
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            uint32_t bit = (uint32_t)__builtin_ctz(bits);
            out[1 + Bits(newMask & ((1u << bit) - 1))] = MemLoad32(block + v++);
        }
        if (takes) {
            out[1 + Bits(newMask & ((1u << DX_SAMP_MINFILTER) - 1))] = 3;      // anisotropic
            out[1 + Bits(newMask & ((1u << DX_SAMP_MIPFILTER) - 1))] = 2;      // linear
            out[1 + Bits(newMask & ((1u << DX_SAMP_MAXANISOTROPY) - 1))] = a;
        }
        at += 1 + Bits(newMask);
    }
    return words;
}

static uint32_t CullMode(uint32_t shaderFlagWord, uint32_t passFlags) {
    if (shaderFlagWord & GR_SHADER_CULL_DEFAULT)
        return 3;
    if (shaderFlagWord & GR_SHADER_CULL_REVERSED)
        return 2;
    if (shaderFlagWord & GR_SHADER_CULL_NONE)
        return 1;
    if (passFlags & DX_PASS_CULL_CCW)
        return 3;
    if (passFlags & DX_PASS_CULL_CW)
        return 2;
    return 1;
}

static int32_t Register(const uint8_t* chunk, uint32_t index, DxShaderRegisterFn registerShader, void* user,
                        DxShaderEntryView* view) {
    DxShaderDataGetEntry(chunk, index, view);
    return registerShader(user, &view->entry);
}

void DxShaderDataBuildPasses(const uint8_t* chunk, uint32_t technique, uint32_t shaderFlagWord,
                             uint32_t transformCount, const uint32_t* transforms, uint32_t anisotropy,
                             DxShaderRegisterFn registerShader, void* user, DxPassArray* passes) {
    DxDataTechnique t = DxDataGetTechnique(chunk, technique);
    if (t.id != MMAT_DATA_CHUNK_TECHNIQUE)
        AssertFail("technique->id == MMAT_DATA_CHUNK_TECHNIQUE", ASSERT_FILE, __LINE__);
    DxPassArrayResize(passes, t.passCount);
    uint32_t shaderCount = DxDataShaderCount(chunk);
    DxShaderEntryView view;
    for (uint32_t p = 0; p < t.passCount; ++p) {
        DxDataPass data = DxDataGetPass(t, p);
        if (data.id != MMAT_DATA_CHUNK_PASS)
            AssertFail("passData->id == MMAT_DATA_CHUNK_PASS", ASSERT_FILE, __LINE__);
        DxPass& record = (*passes)[p];
        record.cullMode = CullMode(shaderFlagWord, data.passFlags);
        record.samplerLayers = new uint32_t[data.samplerCount ? data.samplerCount : 1];
        for (uint32_t i = 0; i < data.samplerCount; ++i)
            record.samplerLayers[i] = DxDataGetSampler(chunk, MemLoad32(data.samplerIndices + i)).layer;
        record.transforms = new uint32_t[data.texCoordCount ? data.texCoordCount : 1];
        for (uint32_t i = 0; i < data.texCoordCount; ++i) {
            uint32_t w = MemLoad32(data.transforms + i);
            if (w == DX_SHADER_NONE)
                record.transforms[i] = w;
            else if ((w & 0xFF) < transformCount)
                record.transforms[i] = transforms[w & 0xFF] | (w & 0x100);
            else
                record.transforms[i] = DX_SHADER_NONE;
        }
        if (data.pixelShader >= shaderCount)
            AssertFail("passData->pixelShader < m_data->shaderCount", ASSERT_FILE, __LINE__);
        record.pixelShader = Register(chunk, data.pixelShader, registerShader, user, &view);
        record.vertexShader =
            data.vertexShader < shaderCount ? Register(chunk, data.vertexShader, registerShader, user, &view) : -1;
        record.shaderFlags = data.shaderFlags;
        if (shaderFlagWord & DX_SHADER_FLAG_WORD_PASS_BIT)
            record.shaderFlags |= DX_PASS_SHADER_FLAG;
        record.samplerWords = DxShaderDataBuildSamplerWords(chunk, data, anisotropy);
    }
}

void DxPassSetupFill(const DxDataPass& data, const DxPass& pass, DxPassSetup* out) {
    out->samplerCount = data.samplerCount;
    out->samplerLayers = pass.samplerLayers;
    out->texCoordCount = data.texCoordCount;
    out->texCoords = data.texCoords;
    out->transforms = pass.transforms;
    out->passFlags = data.passFlags;
}

uint32_t DxPassFogColor(uint32_t passFlags, uint32_t hazeColorArgb) {
    if (passFlags & DX_PASS_HAZE_BLACK)
        return 0;
    if (passFlags & DX_PASS_HAZE_GREY)
        return 0xFF7F7F7F;
    if (passFlags & DX_PASS_HAZE_WHITE)
        return 0xFFFFFFFF;
    return hazeColorArgb;
}
