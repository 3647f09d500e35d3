#include "Engine/Gr/GrShaderEntry.h"

#include "Base/Rtl/HashTable.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

// The content hash: the table hash seeded with 0x325D1EAE over the bytecode, the register
// words and each name with its terminating zero, as one byte sequence.
TEST(GrShaderEntry, TheContentHashCoversEveryByteInOneSequence) {
    const uint32_t tokens[] = {0xFFFF0200, 0x02000001, 0x0000FFFF};
    const uint32_t words[] = {0 | 1 << 16, 3 | 2 << 16};
    const char* const names[] = {"grTime", "matGlow"};
    GrShaderEntry entry = {3, tokens, 2, words, names};

    std::vector<uint8_t> bytes((const uint8_t*)tokens, (const uint8_t*)tokens + sizeof(tokens));
    bytes.insert(bytes.end(), (const uint8_t*)words, (const uint8_t*)words + sizeof(words));
    for (const char* name : names)
        bytes.insert(bytes.end(), name, name + strlen(name) + 1);
    EXPECT_EQ(GrShaderEntryHash(&entry), HashTableBytes(0x325D1EAE, bytes.data(), bytes.size()));
    EXPECT_TRUE(GrShaderEntryIsPixel(&entry));
}

TEST(GrShaderEntry, TheStoreKeepsKindsApartAndReusesTheLastFreedId) {
    const uint32_t pixel[] = {0xFFFF0200, 0x0000FFFF};
    const uint32_t vertex[] = {0xFFFE0200, 0x0000FFFF};
    const char* const names[] = {"grWorld"};
    const uint32_t words[] = {0 | 4 << 16};
    GrShaderEntry p = {2, pixel, 1, words, names}, v = {2, vertex, 1, words, names};
    GrShaderRecordStore store;
    GrShaderRecord* a = new GrShaderRecord;
    store.Insert(a, &p);
    store.AddRef(a);
    EXPECT_EQ(store.Find(&p), a);
    EXPECT_EQ(store.Find(&v), nullptr);
    GrShaderEntry view = a->View();
    EXPECT_TRUE(a->Equals(&view));
    EXPECT_STREQ(view.names[0], "grWorld");

    GrShaderRecord* b = new GrShaderRecord;
    store.Insert(b, &v);
    store.AddRef(b);
    store.AddRef(b);
    EXPECT_EQ(b->id, 1u);
    EXPECT_EQ(store.Release(1), nullptr);
    EXPECT_EQ(store.Get(1), b);
    EXPECT_EQ(store.Release(1), b);
    EXPECT_EQ(store.Get(1), nullptr);
    EXPECT_EQ(store.Find(&v), nullptr);
    delete b;

    GrShaderRecord* c = new GrShaderRecord;
    store.Insert(c, &v);
    EXPECT_EQ(c->id, 1u);
    unsigned destroyed = 0;
    store.Clear([&](GrShaderRecord* record) {
        ++destroyed;
        delete record;
    });
    EXPECT_EQ(destroyed, 2u);
    EXPECT_EQ(store.Count(), 0u);
}
