// Geometry chunk 3000 into 4000: the sections in file order, their counts moved from in front
// of each section into the expanded header, cloths and geosets expanded.

#include "Engine/Model/MdlBloatParts.h"
#include "Engine/Model/ModelCloth.h"

#include <stddef.h>

constexpr uint32_t PACKED_HEADER_BYTES = 48;
constexpr uint32_t GEOMETRY_EMPTY_BELOW = 5;
constexpr uint32_t LIGHTS_MAX = 4;
constexpr uint32_t GEOSETS_MAX = 254;
constexpr uint32_t STREAK_SYSTEMS_MAX = 32;
constexpr uint32_t STREAKS_MAX = 255;
constexpr uint32_t SLOT_MODE_MAX = 7;
constexpr uint32_t LIGHT_BYTES = 28;
constexpr uint32_t LIGHTNING_BYTES = 48, LIGHTNING_POINT_BYTES = 24, LIGHTNING_ENTRY_BYTES = 16;
constexpr uint32_t STREAK_SYSTEM_BYTES = 16;
constexpr uint32_t CLOUD_BYTES = 88, EMITTER_BYTES = 80;

namespace {

// The walk over the packed sections and the expanded chunk it writes.
class CGeometry {
public:
    CGeometry(const uint8_t* data, uint32_t bytes, TArray<uint8_t>* out) : m_in(data, bytes), m_out(out) {}

    bool Run(uint32_t* classFlags);

private:
    template <class T>
    bool Count(T* value) {
        return m_in.Read(value);
    }
    bool Copy(uint64_t bytes) { return BloatCopy(&m_in, m_out, bytes); }
    template <class T>
    void SetHeader(size_t offset, T value) {
        BloatPatch(m_out, (uint32_t)offset, value);
    }

    bool Lights();
    bool LightAnims();
    bool LayeredTable();
    bool BinaryTable();
    bool Cloths();
    bool Lightning();
    bool Geosets();
    bool Meshes(bool tagged);
    bool Streaks();
    bool VisTables();
    bool Clouds();

    CModelFileCursor m_in;
    TArray<uint8_t>* m_out;
    ModelFileGeometryHeader m_header = {};
};

bool CGeometry::Lights() {
    uint32_t n;
    if (!Count(&n) || n > LIGHTS_MAX || !Copy((uint64_t)LIGHT_BYTES * n))
        return false;
    SetHeader(offsetof(ModelFileGeometryHeader, lightCount), (uint8_t)n);
    return true;
}

bool CGeometry::LightAnims() {
    uint32_t n;
    if (!Count(&n) || n > 0xFFFF)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        ModelFileLightAnimHead h;
        if (!m_in.Read(&h))
            return false;
        BloatPut(m_out, h);
        if (!Copy(7ull * h.colourKeys + 8ull * ((uint64_t)h.keysB + h.keysC + h.keysD)))
            return false;
    }
    SetHeader(offsetof(ModelFileGeometryHeader, lightAnimCount), (uint16_t)n);
    return true;
}

bool CGeometry::LayeredTable() {
    const ModelFileGeometryHeader& h = m_header;
    if (h.layeredMtlCount == 255 || h.layeredShaderCount >= 128)
        return false;
    uint64_t perShader = 9 + (h.slotModeFlag ? 1 : 0);
    return Copy(8ull * h.layeredMtlCount + perShader * h.layeredShaderCount);
}

bool CGeometry::BinaryTable() {
    const ModelFileGeometryHeader& h = m_header;
    if (h.binaryMtlCount == 255 || h.binaryMtlConstCount >= 256 || h.binaryMtlUVAnimCount >= 256)
        return false;
    uint64_t perTexture = 3 + (h.slotModeFlag ? 1 : 0);
    if (!Copy(9ull * h.binaryMtlCount + perTexture * h.binaryTextureCount + 8ull * h.binaryMtlConstCount))
        return false;
    // The constant names: narrow strings, each terminated.
    for (uint32_t i = 0; i < h.binaryMtlConstCount; ++i) {
        const uint8_t* at = m_in.Here();
        uint32_t left = m_in.Left();
        const void* end = memchr(at, 0, left);
        if (!end || !Copy((const uint8_t*)end - at + 1))
            return false;
    }
    return Copy(8ull * h.binaryMtlUVAnimCount);
}

bool CGeometry::Cloths() {
    uint32_t head[2];
    if (!m_in.Read(&head) || !head[1])
        return false;
    const uint8_t* records = m_in.Take(head[0]);
    if (!records)
        return false;
    uint32_t at = m_out->Count();
    BloatPut(m_out, 0u);
    BloatPut(m_out, head[1]);
    if (!ModelClothExpand(records, head[0], head[1], m_out))
        return false;
    SetHeader(at, m_out->Count() - at - 8);
    return true;
}

bool CGeometry::Lightning() {
    uint32_t head[3];
    if (!m_in.Read(&head) || !head[0] || !head[1] || !head[2])
        return false;
    if (!Copy((uint64_t)LIGHTNING_BYTES * head[0] + (uint64_t)LIGHTNING_POINT_BYTES * head[1] +
              (uint64_t)LIGHTNING_ENTRY_BYTES * head[2]))
        return false;
    SetHeader(offsetof(ModelFileGeometryHeader, lightningCount), (uint16_t)head[0]);
    return true;
}

bool CGeometry::Geosets() {
    uint32_t n;
    if (!Count(&n) || n > GEOSETS_MAX)
        return false;
    bool grouped = m_header.sectionFlags & MODEL_GEOM_SECTION_GROUPED;
    for (uint32_t i = 0; i < n; ++i)
        if (!BloatGeoset(&m_in, grouped, m_header.lod1Reduction, m_header.lod2Reduction, m_out))
            return false;
    SetHeader(offsetof(ModelFileGeometryHeader, geosetCount), n);
    return true;
}

bool CGeometry::Meshes(bool tagged) {
    uint32_t n;
    if (!Count(&n) || n > 0xFFFF)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (tagged && !Copy(4))
            return false;
        ModelFileMesh m;
        if (!m_in.Read(&m) || !m.indexCount || !m.vertexCount)
            return false;
        BloatPut(m_out, m);
        if (!Copy(2ull * m.indexCount + 12ull * m.vertexCount))
            return false;
    }
    if (tagged)
        SetHeader(offsetof(ModelFileGeometryHeader, taggedMeshCount), (uint16_t)n);
    else
        SetHeader(offsetof(ModelFileGeometryHeader, meshCount), (uint16_t)n);
    return true;
}

bool CGeometry::Streaks() {
    uint32_t head[2];
    if (!m_in.Read(&head) || !head[0] || head[0] > STREAK_SYSTEMS_MAX || !head[1] || head[1] > STREAKS_MAX)
        return false;
    if (!Copy((uint64_t)STREAK_SYSTEM_BYTES * head[0] + (uint64_t)MODEL_STREAK_EMITTER_BYTES * head[1]))
        return false;
    SetHeader(offsetof(ModelFileGeometryHeader, streakSystemCount), (uint8_t)head[0]);
    SetHeader(offsetof(ModelFileGeometryHeader, streakCount), (uint8_t)head[1]);
    return true;
}

bool CGeometry::VisTables() {
    uint32_t n;
    if (!Count(&n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t m;
        if (!m_in.Read(&m))
            return false;
        BloatPut(m_out, m);
        if (!Copy(8ull * m))
            return false;
    }
    SetHeader(offsetof(ModelFileGeometryHeader, visTableCount), n);
    return true;
}

bool CGeometry::Clouds() {
    uint32_t head[4];
    if (!m_in.Read(&head) || !head[1] || !head[2])
        return false;
    uint64_t want = (uint64_t)CLOUD_BYTES * head[1] + (uint64_t)EMITTER_BYTES * head[2] +
                    (uint64_t)MODEL_OBSTRUCTION_PLANE_BYTES * head[3];
    if (want != head[0] || !Copy(head[0]))
        return false;
    SetHeader(offsetof(ModelFileGeometryHeader, cloudBytes), head[0]);
    SetHeader(offsetof(ModelFileGeometryHeader, cloudCount), head[1]);
    SetHeader(offsetof(ModelFileGeometryHeader, emitterCount), head[2]);
    SetHeader(offsetof(ModelFileGeometryHeader, obstructionPlaneCount), head[3]);
    return true;
}

bool CGeometry::Run(uint32_t* classFlags) {
    const uint8_t* head = m_in.Take(PACKED_HEADER_BYTES);
    if (!head)
        return false;
    memcpy(&m_header, head, PACKED_HEADER_BYTES);
    *classFlags = m_header.classFlags & 0xFF;
    BloatPutBytes(m_out, head, PACKED_HEADER_BYTES);
    m_out->SetCountZero(sizeof(ModelFileGeometryHeader));
    if (m_header.slotModeFlag > SLOT_MODE_MAX)
        return false;
    uint32_t flags = m_header.sectionFlags;
    bool ok = (!(flags & MODEL_GEOM_SECTION_LIGHTS) || Lights()) &&
              (!(flags & MODEL_GEOM_SECTION_LIGHT_ANIMS) || LightAnims()) &&
              (!m_header.layeredMtlCount || LayeredTable()) && (!m_header.binaryMtlCount || BinaryTable()) &&
              (!(flags & MODEL_GEOM_SECTION_CLOTHS) || Cloths()) &&
              (!(flags & MODEL_GEOM_SECTION_LIGHTNING) || Lightning()) &&
              (!(flags & MODEL_GEOM_SECTION_GEOSETS) || Geosets()) &&
              (!(flags & MODEL_GEOM_SECTION_MESHES) || Meshes(false)) &&
              (!(flags & MODEL_GEOM_SECTION_TAGGED_MESHES) || Meshes(true)) &&
              (!(flags & MODEL_GEOM_SECTION_STREAKS) || Streaks()) &&
              (!(flags & MODEL_GEOM_SECTION_VIS_TABLES) || VisTables()) &&
              (!(flags & MODEL_GEOM_SECTION_CLOUDS) || Clouds());
    return ok && m_in.AtEnd();
}

}  // namespace

bool BloatGeometry(const uint8_t* data, uint32_t bytes, TArray<uint8_t>* out, uint32_t* classFlags) {
    *classFlags = 0;
    if (bytes < GEOMETRY_EMPTY_BELOW)
        return true;
    // Decoded vertices take up to about twice their packed bytes; room for that at once saves
    // copying a large chunk over and over as it grows.
    uint64_t room = out->Count() + 2ull * bytes + sizeof(ModelFileGeometryHeader);
    if (room > out->Capacity() && room < 0x80000000u)
        out->SetCapacity((unsigned)room);
    CGeometry geometry(data, bytes, out);
    return geometry.Run(classFlags);
}
