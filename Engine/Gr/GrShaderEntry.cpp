#include "Engine/Gr/GrShaderEntry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/HashTable.h"

#include <string.h>

uint32_t GrShaderEntryHash(const GrShaderEntry* entry) {
    uint32_t h = HashTableBytes(0x325D1EAE, entry->tokens, 4 * (size_t)entry->tokenCount);
    h = HashTableBytes(h, entry->registerWords, 4 * (size_t)entry->constantCount);
    for (uint32_t i = 0; i < entry->constantCount; ++i)
        h = HashTableBytes(h, entry->names[i], strlen(entry->names[i]) + 1);
    return h;
}

GrShaderEntry GrShaderRecord::View() const {
    return {(uint32_t)tokens.size(), tokens.data(), (uint32_t)registerWords.size(), registerWords.data(),
            namePointers.data()};
}

bool GrShaderRecord::Equals(const GrShaderEntry* entry) const {
    if (tokens.size() != entry->tokenCount || names.size() != entry->constantCount)
        return false;
    if (memcmp(tokens.data(), entry->tokens, 4 * (size_t)entry->tokenCount) ||
        (entry->constantCount && memcmp(registerWords.data(), entry->registerWords, 4 * (size_t)entry->constantCount)))
        return false;
    for (uint32_t i = 0; i < entry->constantCount; ++i)
        if (names[i] != entry->names[i])
            return false;
    return true;
}

GrShaderRecord* GrShaderRecordStore::Find(const GrShaderEntry* entry) const {
    ASSERT(entry && entry->tokenCount);
    const Table& table = GrShaderEntryIsPixel(entry) ? m_pixel : m_vertex;
    const uint32_t hash = GrShaderEntryHash(entry);
    for (auto [it, end] = table.equal_range(hash); it != end; ++it)
        if (it->second->Equals(entry))
            return it->second;
    return nullptr;
}

void GrShaderRecordStore::Insert(GrShaderRecord* record, const GrShaderEntry* entry) {
    ASSERT(entry && entry->tokenCount);
    record->isPixelShader = GrShaderEntryIsPixel(entry);
    record->hash = GrShaderEntryHash(entry);
    record->tokens.assign(entry->tokens, entry->tokens + entry->tokenCount);
    record->registerWords.assign(entry->registerWords, entry->registerWords + entry->constantCount);
    record->names.assign(entry->names, entry->names + entry->constantCount);
    for (const std::string& name : record->names)
        record->namePointers.push_back(name.c_str());
    if (!m_freeIds.empty()) {
        record->id = m_freeIds.back();
        m_freeIds.pop_back();
    } else {
        record->id = (uint32_t)m_records.size();
        m_records.push_back(nullptr);
    }
    m_records[record->id] = record;
    TableOf(record->isPixelShader).emplace(record->hash, record);
}

GrShaderRecord* GrShaderRecordStore::Release(uint32_t id) {
    GrShaderRecord* ptr = Get(id);
    ASSERT(ptr);
    if (ptr->refCount.load() == 1) {
        m_records[id] = nullptr;
        m_freeIds.push_back(id);
        Table& table = TableOf(ptr->isPixelShader);
        for (auto [it, end] = table.equal_range(ptr->hash); it != end; ++it) {
            if (it->second == ptr) {
                table.erase(it);
                break;
            }
        }
    }
    uint32_t prevCount = ptr->refCount.fetch_sub(1);
    ASSERT(prevCount);
    return prevCount == 1 ? ptr : nullptr;
}
