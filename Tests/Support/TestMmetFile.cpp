#include "Tests/Support/TestMmetFile.h"

#include <string.h>

namespace {

class Out {
public:
    size_t Size() const { return bytes.size(); }
    size_t U32(uint32_t v) {
        const size_t at = bytes.size();
        bytes.append((const char*)&v, 4);
        return at;
    }
    void Patch(size_t at, uint32_t v) { memcpy(&bytes[at], &v, 4); }
    // The field at `at` points at the current end.
    void PointHere(size_t at) { Patch(at, (uint32_t)(int32_t)(bytes.size() - at)); }
    size_t Words(const std::vector<uint32_t>& words) {
        const size_t at = bytes.size();
        for (uint32_t w : words)
            U32(w);
        return at;
    }
    void Wide(const std::u16string& s) {
        bytes.append((const char*)s.data(), s.size() * 2);
        bytes.append(2, '\0');
        Align();
    }
    void Narrow(const std::string& s) {
        bytes += s;
        bytes.push_back('\0');
        Align();
    }
    void Align() {
        while (bytes.size() % 4)
            bytes.push_back('\0');
    }
    std::string bytes;
};

// A list of self-offsets to strings, written after the list.
template <class S, class F>
void StringList(Out* out, size_t field, const std::vector<S>& strings, F write) {
    out->PointHere(field);
    std::vector<size_t> slots;
    for (size_t i = 0; i < strings.size(); ++i)
        slots.push_back(out->U32(0));
    for (size_t i = 0; i < strings.size(); ++i) {
        out->PointHere(slots[i]);
        write(strings[i]);
    }
}

}  // namespace

std::string TestMmetFile::Write() const {
    Out out;
    for (size_t i = 0; i < 19; ++i)
        out.U32(0);
    out.Patch(0, 0x54454D4D);
    out.Patch(4, 1);
    out.Patch(12, byFileId ? 1 : 0);
    out.Patch(16, (uint32_t)effects.size());
    const uint32_t mtlCount = (uint32_t)(byFileId ? materialIds.size() : materialNames.size());
    out.Patch(32, mtlCount);
    out.Patch(52, (uint32_t)(byFileId ? textureIds.size() : textureNames.size()));
    out.Patch(60, (uint32_t)colors.size());

    out.PointHere(20);
    for (const TestMmetEffect& e : effects)
        out.U32(e.key);
    out.PointHere(28);
    std::vector<size_t> records;
    for (size_t i = 0; i < effects.size(); ++i)
        records.push_back(out.U32(0));
    for (size_t i = 0; i < effects.size(); ++i) {
        const TestMmetEffect& e = effects[i];
        out.PointHere(records[i]);
        const size_t r = out.U32(e.flags);
        out.U32((uint32_t)e.layers.size());
        for (int f = 0; f < 5; ++f)
            out.U32(0);
        for (int f = 0; f < 5; ++f) {
            out.PointHere(r + 8 + 4 * f);
            for (const TestMmetLayer& l : e.layers)
                out.U32(f == 0 ? l.op : f == 1 ? l.texType : f == 2 ? l.texIndex : f == 3 ? l.flags : (uint32_t)l.arg);
        }
    }
    if (byFileId) {
        out.PointHere(36);
        out.Words(materialIds);
    } else {
        StringList(&out, 36, materialNames, [&](const std::u16string& s) { out.Wide(s); });
    }
    out.PointHere(40);
    std::vector<size_t> blocks;
    for (size_t i = 0; i < effects.size(); ++i)
        blocks.push_back(out.U32(0));
    for (size_t k = 0; k < effects.size(); ++k) {
        out.PointHere(blocks[k]);
        std::vector<size_t> starts;
        for (uint32_t m = 0; m < mtlCount; ++m) {
            starts.push_back(out.Size());
            for (int f = 0; f < 8; ++f)
                out.U32(0);
        }
        for (uint32_t m = 0; m < mtlCount; ++m) {
            const TestMmetEntry empty;
            const TestMmetEntry& e = k < entries.size() && m < entries[k].size() ? entries[k][m] : empty;
            const size_t at = starts[m];
            if (byFileId) {
                out.Patch(at, e.fileId);
            } else if (!e.path.empty()) {
                out.PointHere(at);
                out.Wide(e.path);
            }
            out.Patch(at + 4, (uint32_t)e.textures.size());
            for (int f = 0; f < 2; ++f) {
                out.PointHere(at + 8 + 4 * f);
                for (const auto& t : e.textures)
                    out.U32(t[f]);
            }
            out.Patch(at + 16, (uint32_t)e.params.size());
            for (int f = 0; f < 3; ++f) {
                out.PointHere(at + 20 + 4 * f);
                for (const TestMmetParam& p : e.params)
                    out.U32(f == 0 ? p.nameIndex : f == 1 ? p.type : p.value);
            }
        }
    }
    StringList(&out, 48, constantNames, [&](const std::string& s) { out.Narrow(s); });
    if (byFileId) {
        out.PointHere(56);
        out.Words(textureIds);
    } else {
        StringList(&out, 56, textureNames, [&](const std::u16string& s) { out.Wide(s); });
    }
    out.PointHere(64);
    out.Words(colors);
    out.PointHere(72);
    for (const auto& v : constantValues)
        for (float f : v) {
            uint32_t w;
            memcpy(&w, &f, 4);
            out.U32(w);
        }
    out.Patch(8, (uint32_t)out.Size() - 1);
    return out.bytes;
}
