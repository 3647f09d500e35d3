#include "Tests/Support/TestPropsChunk.h"

#include <string.h>

namespace {

template <class T>
void Put(std::string* out, T value) {
    out->append((const char*)&value, sizeof(value));
}

}  // namespace

std::string TestPropsStripped(const TestPropsChunk& chunk) {
    std::string out;
    Put<uint32_t>(&out, 0x39583392);
    Put<uint8_t>(&out, chunk.version);
    Put<uint8_t>(&out, 0);
    Put<uint16_t>(&out, (uint16_t)chunk.props.size());
    for (const TestPropsRecord& r : chunk.props) {
        Put(&out, r.nameIndex);
        Put(&out, r.x);
        Put(&out, r.y);
        Put(&out, r.z);
        out.append((const char*)r.angles, 3);
        Put(&out, r.scaleCode);
        Put(&out, r.flags);
        Put<uint8_t>(&out, (uint8_t)r.footprint.size());
        for (const auto& offset : r.footprint) {
            Put(&out, offset.first);
            Put(&out, offset.second);
        }
    }
    Put<uint8_t>(&out, 4);
    Put<uint16_t>(&out, (uint16_t)chunk.keys.size());
    for (const auto& key : chunk.keys) {
        Put(&out, key.first);
        Put(&out, key.second);
    }
    if (chunk.withTextures) {
        Put<uint8_t>(&out, 6);
        Put<uint8_t>(&out, 0);
        Put<uint16_t>(&out, (uint16_t)chunk.textures.size());
        for (const auto& texture : chunk.textures) {
            Put(&out, texture.first);
            Put(&out, texture.second);
        }
    }
    Put<uint8_t>(&out, 255);
    return out;
}

std::u16string TestPropsNames(const std::vector<std::u16string>& names) {
    std::u16string out;
    for (const std::u16string& name : names) {
        out += name;
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

std::string TestPropsCollision(const std::vector<TestPropsPoint>& points,
                               const std::vector<std::pair<uint32_t, float>>& layers) {
    std::string records;
    Put<uint32_t>(&records, 2);
    Put<uint32_t>(&records, (uint32_t)points.size());
    for (const TestPropsPoint& p : points) {
        Put(&records, p.plane);
        Put(&records, p.flags);
        Put(&records, p.portal);
        Put(&records, p.target);
        Put(&records, p.x);
        Put(&records, p.y);
        Put(&records, p.z);
    }
    std::string cylinders;
    Put<uint32_t>(&cylinders, 1);
    Put<uint32_t>(&cylinders, (uint32_t)layers.size());
    for (const auto& layer : layers) {
        Put(&cylinders, layer.first);
        Put(&cylinders, layer.second);
        Put<float>(&cylinders, 0);
        Put<float>(&cylinders, 0);
    }
    std::vector<std::pair<uint32_t, std::string>> chunks;
    if (!points.empty())
        chunks.push_back({MODEL_CHUNK_COLLISION, records});
    if (!layers.empty())
        chunks.push_back({MODEL_CHUNK_BOUNDING_CYLINDERS, cylinders});
    return TestModelFile(2, chunks);
}

bool TestPropsWriteModel(uint32_t fileId, const std::vector<TestPropsPoint>& points,
                         const std::vector<std::pair<uint32_t, float>>& layers, const TestModelGeometry* geometry,
                         const TestModelSkeleton* skeleton) {
    TestModelGeometry box;
    box.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, -4}, maxPoint[3] = {1, 1, 0};
    box.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    TestModelSkeleton plain;
    const std::string expanded = TestModelExpanded(geometry ? geometry : &box, skeleton ? skeleton : &plain);
    return TestModelWriteArchive(fileId, 0, "packed") && TestModelWriteArchive(fileId, 2, expanded) &&
           TestModelWriteArchive(fileId, 11, TestPropsCollision(points, layers));
}
