#pragma once
// One compiled shader of a material's shader data as both drivers' shader caches take it:
// the bytecode and its named constants, read in place out of the material's chunk.
// Constant i is names[i] at the registers of registerWords[i] (first register in bits
// 0-15, register count in bits 16-31).
//
// The record store below is what the two caches share: records keyed by the entry's
// content, under small ids that are reused most recently freed first, with reference
// counts. Each driver derives its record from GrShaderRecord to hang its own objects on it.

#include <atomic>
#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>

struct GrShaderEntry {
    uint32_t tokenCount;
    const uint32_t* tokens;
    uint32_t constantCount;
    const uint32_t* registerWords;
    const char* const* names;
};

// Pixel shader versions are 0xFFFFxxxx, vertex shader versions 0xFFFExxxx.
inline bool GrShaderEntryIsPixel(const GrShaderEntry* entry) {
    return entry->tokens[0] >= 0xFFFF0000u;
}
// Over the bytecode, the register words and each name with its terminating zero, as one
// byte sequence.
uint32_t GrShaderEntryHash(const GrShaderEntry* entry);

struct GrShaderRecord {
    virtual ~GrShaderRecord() = default;

    uint32_t id = 0;
    std::atomic<uint32_t> refCount{0};
    bool isPixelShader = false;
    uint32_t hash = 0;
    // The private copy of the entry; View() reads it as an entry again.
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> registerWords;
    std::vector<std::string> names;
    std::vector<const char*> namePointers;

    GrShaderEntry View() const;
    bool Equals(const GrShaderEntry* entry) const;
};

class GrShaderRecordStore {
public:
    GrShaderRecordStore() = default;
    GrShaderRecordStore(const GrShaderRecordStore&) = delete;
    GrShaderRecordStore& operator=(const GrShaderRecordStore&) = delete;

    // The record of an entry equal to entry (which must have tokens), or null.
    GrShaderRecord* Find(const GrShaderEntry* entry) const;
    // Copies entry into a new record the caller made and gives it an id; no reference yet.
    void Insert(GrShaderRecord* record, const GrShaderEntry* entry);
    void AddRef(GrShaderRecord* record) { record->refCount.fetch_add(1); }
    // Drops one reference to the record of id, which must exist. At the last one the id is
    // freed and the record leaves the store; it is returned for the caller to destroy.
    GrShaderRecord* Release(uint32_t id);

    // Null for a free id or one beyond the table.
    GrShaderRecord* Get(uint32_t id) const { return id < m_records.size() ? m_records[id] : nullptr; }
    uint32_t Count() const { return (uint32_t)m_records.size(); }
    // Forgets every record, handing each to destroy.
    template <class F>
    void Clear(F destroy) {
        for (GrShaderRecord* record : m_records)
            if (record)
                destroy(record);
        m_records.clear();
        m_freeIds.clear();
        m_pixel.clear();
        m_vertex.clear();
    }

private:
    using Table = std::unordered_multimap<uint32_t, GrShaderRecord*>;
    Table& TableOf(bool pixel) { return pixel ? m_pixel : m_vertex; }

    std::vector<GrShaderRecord*> m_records;  // by id
    std::vector<uint32_t> m_freeIds;         // a stack
    Table m_pixel, m_vertex;                 // by content hash
};
