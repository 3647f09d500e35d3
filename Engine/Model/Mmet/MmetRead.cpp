#include "Engine/Model/Mmet/MmetRead.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"

#include <string.h>

#include <algorithm>

const MmetEffect* MmetData::FindEffect(uint32_t key, uint32_t* index) const {
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key)
        return nullptr;
    if (index)
        *index = (uint32_t)(it - keys.begin());
    return &effects[it - keys.begin()];
}

namespace {

// Reads the file's words at checked positions. Positions are 64-bit so that offsets and
// counts near the ends of their ranges cannot wrap.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool Inside(int64_t at, uint64_t bytes) const {
        return at >= 0 && (uint64_t)at <= m_size && bytes <= m_size - (uint64_t)at;
    }
    bool Word(int64_t at, uint32_t* value) {
        if (!Inside(at, 4))
            return Fail("a field lies outside the file");
        memcpy(value, m_bytes + at, 4);
        return true;
    }
    // The target of the offset field at `at`.
    bool Offset(int64_t at, int64_t* target) {
        uint32_t v;
        if (!Word(at, &v))
            return false;
        *target = at + (int32_t)v;
        return true;
    }
    // count words at the target of the offset field at `at`.
    bool Words(int64_t at, uint64_t count, std::vector<uint32_t>* out) {
        int64_t target;
        if (!Offset(at, &target))
            return false;
        return WordsAt(target, count, out);
    }
    bool WordsAt(int64_t target, uint64_t count, std::vector<uint32_t>* out) {
        if (!Inside(target, count * 4))
            return Fail("an array lies outside the file");
        out->resize(count);
        if (count)
            memcpy(out->data(), m_bytes + target, count * 4);
        return true;
    }
    // A zero-terminated UTF-16 string at the target of the self-offset at `at`.
    bool Wide(int64_t at, std::u16string* out) {
        int64_t target;
        if (!Offset(at, &target))
            return false;
        out->clear();
        for (int64_t p = target;; p += 2) {
            if (!Inside(p, 2))
                return Fail("a string runs past the end of the file");
            char16_t c;
            memcpy(&c, m_bytes + p, 2);
            if (!c)
                return true;
            out->push_back(c);
        }
    }
    bool Narrow(int64_t at, std::string* out) {
        int64_t target;
        if (!Offset(at, &target))
            return false;
        if (!Inside(target, 1))
            return Fail("a string lies outside the file");
        const void* end = memchr(m_bytes + target, 0, m_size - (size_t)target);
        if (!end)
            return Fail("a string runs past the end of the file");
        out->assign((const char*)m_bytes + target, (const char*)end);
        return true;
    }
    bool Fail(const char* why) {
        if (!m_error)
            m_error = why;
        return false;
    }
    const char* Error() const { return m_error; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    const char* m_error = nullptr;
};

// Arrays of a file's counts are bounded by its size, so a count the file cannot hold fails
// before anything is reserved for it.
bool CountFits(Reader* r, uint32_t count, uint64_t bytesEach, size_t size) {
    if ((uint64_t)count * bytesEach > size)
        return r->Fail("a count is larger than the file");
    return true;
}

bool ReadEffect(Reader* r, int64_t at, size_t size, MmetEffect* e) {
    uint32_t count;
    if (!r->Word(at, &e->flags) || !r->Word(at + 4, &count) || !CountFits(r, count, 4, size))
        return false;
    std::vector<uint32_t> args;
    if (!r->Words(at + 8, count, &e->ops) || !r->Words(at + 12, count, &e->texTypes) ||
        !r->Words(at + 16, count, &e->texIndices) || !r->Words(at + 20, count, &e->texFlags) ||
        !r->Words(at + 24, count, &args))
        return false;
    e->args.assign(args.begin(), args.end());
    return true;
}

bool ReadEntry(Reader* r, int64_t at, size_t size, bool byFileId, MmetEntry* e) {
    if (byFileId) {
        if (!r->Word(at, &e->fileId))
            return false;
    } else {
        uint32_t offset;
        if (!r->Word(at, &offset))
            return false;
        if (offset && !r->Wide(at, &e->path))
            return false;
    }
    uint32_t texCount, paramCount;
    if (!r->Word(at + 4, &texCount) || !CountFits(r, texCount, 4, size) || !r->Words(at + 8, texCount, &e->texTypes) ||
        !r->Words(at + 12, texCount, &e->texIndices))
        return false;
    std::vector<uint32_t> names, types, values;
    if (!r->Word(at + 16, &paramCount) || !CountFits(r, paramCount, 4, size) || !r->Words(at + 20, paramCount, &names) ||
        !r->Words(at + 24, paramCount, &types) || !r->Words(at + 28, paramCount, &values))
        return false;
    e->params.resize(paramCount);
    for (uint32_t i = 0; i < paramCount; ++i)
        e->params[i] = {names[i], types[i], values[i]};
    return true;
}

// The indices of the records must lie within the tables they index.
bool CheckIndices(Reader* r, const MmetData& d) {
    const uint32_t textures = d.TextureCount();
    for (const MmetEffect& e : d.effects)
        for (size_t l = 0; l < e.ops.size(); ++l) {
            switch (e.texTypes[l]) {
            case MMET_LAYER_TEX_COLOR:
                if (e.texIndices[l] >= d.colors.size())
                    return r->Fail("an effect layer names a colour beyond the colour table");
                break;
            case MMET_LAYER_TEX_TABLE:
                if (e.texIndices[l] >= textures)
                    return r->Fail("an effect layer names a texture beyond the texture table");
                break;
            case MMET_LAYER_TEX_NONE:
                break;
            default:
                return r->Fail("an effect layer has an unknown texture type");
            }
            // Texture sets as a model file's layers can name them (a signed byte), or -1 to -3.
            if (e.args[l] < -3 || e.args[l] > MMET_ARG_MAX)
                return r->Fail("an effect layer has an argument word outside -3 to 127");
        }
    for (const MmetEntry& e : d.entries) {
        for (size_t t = 0; t < e.texTypes.size(); ++t) {
            if (e.texTypes[t] == MMET_ENTRY_TEX_TABLE) {
                if (e.texIndices[t] >= textures)
                    return r->Fail("a material entry names a texture beyond the texture table");
            } else if (e.texTypes[t] != MMET_ENTRY_TEX_OWN) {
                return r->Fail("a material entry has an unknown texture type");
            }
        }
        for (const MmetParam& p : e.params)
            if (p.type != MMET_PARAM_CONSTANT && p.type != MMET_PARAM_ANIMATED)
                return r->Fail("a material entry has an unknown parameter type");
    }
    return true;
}

bool Parse(Reader* r, size_t size, MmetData* d) {
    uint32_t magic, version, length, keyCount, mtlCount, texCount, colorCount;
    if (size <= 12)
        return r->Fail("the file is too short");
    r->Word(0, &magic);
    r->Word(4, &version);
    r->Word(8, &length);
    if (magic != MMET_MAGIC)
        return r->Fail("the file is not a material-effects file");
    if (version != MMET_VERSION)
        return r->Fail("the version is not 1");
    if (length >= size)
        return r->Fail("the length field is not smaller than the file");
    if (!r->Word(12, &d->flags) || !r->Word(16, &keyCount) || !r->Word(32, &mtlCount) || !r->Word(52, &texCount) ||
        !r->Word(60, &colorCount))
        return false;
    if (!CountFits(r, keyCount, 4, size) || !CountFits(r, mtlCount, 4, size) || !CountFits(r, texCount, 4, size) ||
        !CountFits(r, colorCount, 4, size) || !CountFits(r, keyCount, (uint64_t)mtlCount * MMET_ENTRY_BYTES, size))
        return false;
    const bool byFileId = d->ByFileId();
    if (!r->Words(20, keyCount, &d->keys))
        return false;
    for (uint32_t i = 1; i < keyCount; ++i)
        if (d->keys[i] <= d->keys[i - 1])
            return r->Fail("the effect keys are not ascending");
    int64_t records, blocks, names, textures;
    if (!r->Offset(28, &records) || !r->Inside(records, (uint64_t)keyCount * 4))
        return r->Fail("the effect records' offsets lie outside the file");
    d->effects.resize(keyCount);
    for (uint32_t i = 0; i < keyCount; ++i) {
        int64_t at;
        if (!r->Offset(records + 4 * (int64_t)i, &at) || !ReadEffect(r, at, size, &d->effects[i]))
            return false;
    }
    if (!r->Offset(36, &names) || !r->Inside(names, (uint64_t)mtlCount * 4))
        return r->Fail("the material names lie outside the file");
    if (byFileId) {
        if (!r->WordsAt(names, mtlCount, &d->materialIds))
            return false;
        for (uint32_t i = 1; i < mtlCount; ++i)
            if (d->materialIds[i] <= d->materialIds[i - 1])
                return r->Fail("the material file ids are not ascending");
    } else {
        d->materialNames.resize(mtlCount);
        for (uint32_t i = 0; i < mtlCount; ++i)
            if (!r->Wide(names + 4 * (int64_t)i, &d->materialNames[i]))
                return false;
        for (uint32_t i = 1; i < mtlCount; ++i)
            if (StrCmpI(d->materialNames[i - 1].c_str(), d->materialNames[i].c_str()) > 0)
                return r->Fail("the material names are not in order");
    }
    if (!r->Offset(40, &blocks) || !r->Inside(blocks, (uint64_t)keyCount * 4))
        return r->Fail("the material entry blocks lie outside the file");
    d->entries.resize((size_t)keyCount * mtlCount);
    for (uint32_t k = 0; k < keyCount; ++k) {
        int64_t block;
        if (!r->Offset(blocks + 4 * (int64_t)k, &block))
            return false;
        if (mtlCount && !r->Inside(block, (uint64_t)mtlCount * MMET_ENTRY_BYTES))
            return r->Fail("a material entry block lies outside the file");
        for (uint32_t m = 0; m < mtlCount; ++m)
            if (!ReadEntry(r, block + (int64_t)m * MMET_ENTRY_BYTES, size, byFileId,
                           &d->entries[(size_t)k * mtlCount + m]))
                return false;
    }
    if (!r->Offset(56, &textures) || !r->Inside(textures, (uint64_t)texCount * 4))
        return r->Fail("the texture entries lie outside the file");
    if (byFileId) {
        if (!r->WordsAt(textures, texCount, &d->textureIds))
            return false;
    } else {
        d->textureNames.resize(texCount);
        for (uint32_t i = 0; i < texCount; ++i)
            if (!r->Wide(textures + 4 * (int64_t)i, &d->textureNames[i]))
                return false;
    }
    if (!r->Words(64, colorCount, &d->colors))
        return false;
    // The constant names and values have no count of their own: the entries' parameters
    // bound them.
    uint64_t nameCount = 0, valueCount = 0;
    for (const MmetEntry& e : d->entries)
        for (const MmetParam& p : e.params) {
            nameCount = std::max<uint64_t>(nameCount, (uint64_t)p.nameIndex + 1);
            if (p.type == MMET_PARAM_CONSTANT)
                valueCount = std::max<uint64_t>(valueCount, (uint64_t)p.value + 1);
        }
    if (nameCount) {
        int64_t nameOffsets;
        if (!r->Offset(48, &nameOffsets) || !r->Inside(nameOffsets, nameCount * 4))
            return r->Fail("the constant names lie outside the file");
        d->constantNames.resize(nameCount);
        std::vector<bool> used(nameCount);
        for (const MmetEntry& e : d->entries)
            for (const MmetParam& p : e.params)
                used[p.nameIndex] = true;
        for (uint64_t i = 0; i < nameCount; ++i)
            if (used[i] && !r->Narrow(nameOffsets + 4 * (int64_t)i, &d->constantNames[i]))
                return false;
    }
    if (valueCount) {
        int64_t values;
        if (!r->Offset(72, &values) || !r->Inside(values, valueCount * 16))
            return r->Fail("the constant values lie outside the file");
        std::vector<uint32_t> words;
        r->WordsAt(values, valueCount * 4, &words);
        d->constantValues.resize(words.size());
        memcpy(d->constantValues.data(), words.data(), words.size() * 4);
    }
    return CheckIndices(r, *d);
}

}  // namespace

bool MmetParse(const uint8_t* bytes, size_t size, MmetData* data, const char** error) {
    *data = MmetData();
    Reader r(bytes, size);
    if (Parse(&r, size, data))
        return true;
    *data = MmetData();
    if (error)
        *error = r.Error() ? r.Error() : "malformed";
    return false;
}

bool MmetRead(const char16_t* filename, std::vector<uint8_t>* dataBuffer, MmetData* data) {
    ASSERT(filename);    // "filename"
    ASSERT(dataBuffer);  // "dataBuffer"
    ASSERT(data);        // "data"
    *data = MmetData();
    dataBuffer->clear();
    uint32_t error = 0;
    HFile file = FileOpenPath(filename, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, &error);
    if (!file) {
        LogWrite(LOG_TYPE_ERROR, "MmetRead: cannot open '%S'", filename);
        return false;
    }
    uint32_t bytes = 0;
    void* contents = FileReadAll(file, &bytes);
    if (contents) {
        dataBuffer->assign((const uint8_t*)contents, (const uint8_t*)contents + bytes);
        FileReleaseData(file, contents);
    }
    HandleClose(file);
    if (!contents) {
        LogWrite(LOG_TYPE_ERROR, "MmetRead: cannot read '%S'", filename);
        return false;
    }
    const char* why = nullptr;
    if (!MmetParse(dataBuffer->data(), dataBuffer->size(), data, &why)) {
        LogWrite(LOG_TYPE_ERROR, "MmetRead: '%S': %s", filename, why);
        return false;
    }
    return true;
}
