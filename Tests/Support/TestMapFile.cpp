#include "Tests/Support/TestMapFile.h"

#include "Tests/Support/TestRiff.h"

#include <string.h>

TestMapBytes& TestMapBytes::U8(uint32_t v) {
    m_bytes.push_back((char)v);
    return *this;
}

TestMapBytes& TestMapBytes::U16(uint32_t v) {
    return U8(v).U8(v >> 8);
}

TestMapBytes& TestMapBytes::U32(uint32_t v) {
    return U16(v).U16(v >> 16);
}

TestMapBytes& TestMapBytes::F32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return U32(bits);
}

TestMapBytes& TestMapBytes::Raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}

TestMapBytes& TestMapBytes::Tag(unsigned stage, unsigned tag, uint32_t length) {
    U8(tag);
    return stage == TEST_MAP_STRIPPED ? *this : U32(length);
}

uint32_t TestMapId(unsigned component, unsigned chunkType, unsigned stage) {
    return component | chunkType << 24 | stage << 28;
}

std::string TestMapFileMake(unsigned type, const std::vector<TestMapChunk>& chunks) {
    std::vector<std::pair<uint32_t, std::string>> list;
    for (const TestMapChunk& c : chunks)
        list.push_back({TestMapId(c.component, c.chunkType, c.stage), c.bytes});
    return TestRiffMake(type, list);
}

std::string TestMapHeader(uint32_t version) {
    return TestMapBytes().U32(0x39871124).U32(version);
}

std::string TestMapParams(float left, float top, float right, float bottom, uint32_t flags,
                          const uint32_t storedGuid[4]) {
    TestMapBytes b;
    b.U32(0x5943EEEF).U8(2).F32(left).F32(top).F32(right).F32(bottom).U32(flags);
    for (int i = 0; i < 4; ++i)
        b.U32(storedGuid ? storedGuid[i] : 0);
    return b;
}

std::string TestMapDependencies(const std::u16string& names) {
    TestMapBytes b;
    b.U32(0x29939830).U8(1);
    for (char16_t c : names)
        b.U16(c);
    return b;
}

std::vector<TestMapChunk> TestMapSmallest(unsigned stage) {
    return {
        {0, TEST_MAP_DATA, stage, TestMapHeader()},
        {12, TEST_MAP_DATA, stage, TestMapParams(-3072, -3072, 3072, 3072, 0x03000020)},
    };
}

static void StartList(TestMapBytes* b, const std::vector<TestMapStart>& list) {
    b->U16((uint32_t)list.size());
    for (const TestMapStart& s : list)
        b->U32((uint32_t)s.x).U32((uint32_t)s.y).U8((uint8_t)s.angle).U32(s.value);
}

std::string TestMapMission(const std::vector<TestMapStart>& list0, const std::vector<TestMapStart>& list1,
                           const std::vector<std::pair<float, float>>& points, bool hasPoints) {
    TestMapBytes b;
    b.U32(0x40010020).U8(10).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    StartList(&b, list0);
    StartList(&b, list1);
    if (hasPoints) {
        b.U16((uint32_t)points.size());
        for (const auto& [x, y] : points)
            b.F32(x).F32(y);
    }
    return b;
}

std::string TestMapLight(const std::vector<TestMapLightRecord>& lights) {
    TestMapBytes b;
    b.Raw("LITE").U8(2).U16((uint32_t)lights.size());
    for (const TestMapLightRecord& l : lights)
        b.U32((uint32_t)l.x)
            .U32((uint32_t)l.y)
            .U32((uint32_t)l.z)
            .U32(l.nearDist)
            .U32(l.farDist)
            .U8(l.color[0])
            .U8(l.color[1])
            .U8(l.color[2])
            .U8(l.intensityCode);
    return b;
}

std::string TestMapCollision(const std::vector<std::vector<TestMapVertex>>& polygons, unsigned totalVertices) {
    TestMapBytes b;
    b.U32(0xFA9A8550).U8(0).U16((uint32_t)polygons.size()).U16(totalVertices);
    for (const auto& polygon : polygons) {
        b.U8((uint32_t)polygon.size());
        for (const TestMapVertex& v : polygon)
            b.U32((uint32_t)v.x).U32((uint32_t)v.y).U8(v.flags);
    }
    return b;
}

std::string TestMapLocationsStripped(const std::vector<std::pair<unsigned, std::vector<TestMapLocation>>>& lists) {
    TestMapBytes b;
    b.U32(0x090923F8).U32(0);
    for (const auto& [tag, entries] : lists) {
        b.Tag(TEST_MAP_STRIPPED, tag, 0).U16((uint32_t)entries.size());
        for (const TestMapLocation& e : entries)
            b.F32(e.x).F32(e.y).U8(e.angle).U16(e.value);
    }
    return b.Tag(TEST_MAP_STRIPPED, 255, 0);
}

std::string TestMapVisData(float raise, const std::string& heights) {
    return TestMapBytes().Raw("VISD").U32(0).F32(raise).U32((uint32_t)heights.size()).Raw(heights);
}

std::string TestMapOccluders(const std::vector<TestMapOccluder>& occluders, int count) {
    TestMapBytes b;
    b.Raw("BCUF").U32(1).U8(0).U16(count < 0 ? (uint32_t)occluders.size() : (uint32_t)count);
    for (const TestMapOccluder& o : occluders) {
        b.U8((uint32_t)o.corners.size()).U32(o.id);
        for (const std::array<float, 3>& c : o.corners)
            b.F32(c[0]).F32(c[1]).F32(c[2]);
    }
    return b.U8(255);
}

std::string TestMapCubeMaps(const std::vector<TestMapCubeSample>& samples) {
    TestMapBytes b;
    b.Raw("CUBE").U32(2).U8(0).U16((uint32_t)samples.size());
    for (const TestMapCubeSample& s : samples) {
        uint32_t size = s.declaredSize == 0xFFFFFFFF ? (uint32_t)s.dds.size() : s.declaredSize;
        b.U32(size).F32(s.x).F32(s.y).F32(s.z).U32(s.flags).Raw(s.dds);
    }
    return b.U8(255);
}
