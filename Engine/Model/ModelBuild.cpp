#include "Engine/Model/ModelBuild.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/ModelLoad.h"

#include <string.h>

#include <vector>

constexpr float MODEL_PLACEHOLDER_RADIUS = 36.0f;
constexpr float MODEL_PLACEHOLDER_HEIGHT = 72.0f;
constexpr uint32_t MODEL_PLACEHOLDER_RINGS = 4;
constexpr uint32_t MODEL_PLACEHOLDER_COLOR = 0xFFFFFFFF;

HGrModel ModelBuildPlaceholder() {
    HGrMaterial material = GrBuildColorMaterial(MODEL_PLACEHOLDER_COLOR);
    // The world's up is -z: the cylinder rises from the position.
    HGrModel model = GrBuildCylinderModel({0, 0}, MODEL_PLACEHOLDER_RADIUS, {-MODEL_PLACEHOLDER_HEIGHT, 0},
                                          MODEL_PLACEHOLDER_RINGS, material);
    HandleClose(material);
    return model;
}

// ---- Collision data

namespace {

constexpr unsigned STREAM_PACKED = 0;
constexpr unsigned STREAM_COLLISION = 11;
constexpr unsigned COLLISION_FILE_TYPE = 2;
constexpr uint32_t COLLISION_HEADER_VERSION = 1;
constexpr uint32_t COLLISION_RECORDS_VERSION = 2;
constexpr uint32_t CYLINDERS_VERSION = 1;
constexpr uint32_t SIGHT_PLANES_VERSION = 1;
// The flags byte of each sight-plane group kind.
constexpr uint8_t SIGHT_PLANE_FLAGS[] = {12, 13, 14, 4, 8};

uint32_t Word(const uint8_t* at) {
    return ModelFileGet<uint32_t>(at, 0);
}

// The collision container of an open stream, over its bytes, which the caller gives back.
class CCollisionReader {
public:
    explicit CCollisionReader(HFile file) : m_file(file) {
        if (!file)
            return;
        uint32_t bytes = 0;
        m_data = FileReadAll(file, &bytes);
        if (m_data && RiffDataGetType(bytes, m_data) == COLLISION_FILE_TYPE)
            m_riff = RiffOpen(RIFF_CREATE_BORROW, bytes, m_data);
    }
    ~CCollisionReader() {
        if (m_riff)
            HandleClose(m_riff);
        if (m_data)
            FileReleaseData(m_file, m_data);
    }
    CCollisionReader(const CCollisionReader&) = delete;
    CCollisionReader& operator=(const CCollisionReader&) = delete;

    // The chunk's bytes when it holds at least its head and its first word is the version.
    const uint8_t* Chunk(uint32_t id, uint32_t headBytes, uint32_t version, uint32_t* bytes) {
        if (!m_riff)
            return nullptr;
        *bytes = 0;
        const uint8_t* data = (const uint8_t*)RiffReadChunk(m_riff, id, bytes);
        if (!data)
            return nullptr;
        m_read.push_back(id);
        if (*bytes < headBytes || Word(data) != version)
            return nullptr;
        return data;
    }
    void ReleaseChunks() {
        for (uint32_t id : m_read)
            RiffReleaseChunk(m_riff, id);
        m_read.clear();
    }

private:
    HFile m_file;
    void* m_data = nullptr;
    HRiff m_riff = nullptr;
    std::vector<uint32_t> m_read;
};

// Appends the count-prefixed run of 16-byte records of a chunk when all of them are there.
template <class Record>
void AppendRecords(CCollisionReader* reader, uint32_t id, uint32_t version, TArray<Record>* out) {
    uint32_t bytes = 0;
    const uint8_t* data = reader->Chunk(id, 8, version, &bytes);
    if (!data)
        return;
    const uint32_t count = Word(data + 4);
    if (!count || count > (bytes - 8) / sizeof(Record))
        return;
    const unsigned first = out->Count();
    out->SetCount(first + count);
    memcpy(out->Ptr() + first, data + 8, (size_t)count * sizeof(Record));
}

}  // namespace

HFile ModelLoadCollision(const char16_t* fileName, uint32_t* error) {
    ASSERT(fileName);
    uint32_t code = 0;
    HFile file = nullptr;
    unsigned stream = 0;
    const uint32_t fileId = ExtractArchiveFileId(fileName, &stream);
    if (fileId) {
        file = FileOpenArchiveId(nullptr, fileId, STREAM_COLLISION, FILE_OPEN_READ, &code);
        if (!file) {
            // Expanded before the collision stream existed: expand the packed file again.
            HFile packed = FileOpenArchiveId(nullptr, fileId, STREAM_PACKED, FILE_OPEN_READ, nullptr);
            if (packed) {
                uint32_t bytes = 0;
                void* data = FileReadAll(packed, &bytes);
                if (data) {
                    ModelFileBloat(fileId, bytes, data, nullptr);
                    FileReleaseData(packed, data);
                }
                HandleClose(packed);
                file = FileOpenArchiveId(nullptr, fileId, STREAM_COLLISION, FILE_OPEN_READ, &code);
            }
        }
    } else {
        file = FileOpenPath(fileName, FILE_OPEN_READ, &code);
    }
    if (error)
        *error = file ? 0 : code;
    if (!file) {
        char printable[MODEL_PATH_MAX * 3];
        ModelFilePrintName(fileName, printable, sizeof(printable));
        LogWrite(LOG_TYPE_ERROR, "Model: collision data for model file '%s' could not be opened (%u)", printable,
                 error ? code : 0);
    }
    return file;
}

void ModelFileReadCollision(HFile file, uint32_t* skeletonClassFlags, uint32_t* geometryClassFlags,
                            TArray<ModelCollisionRecord>* collisionRecords, TArray<ModelFileCylinder>* cylinders) {
    if (!file)
        return;
    CCollisionReader reader(file);
    if (skeletonClassFlags)
        *skeletonClassFlags = 0;
    if (geometryClassFlags)
        *geometryClassFlags = 0;
    uint32_t bytes = 0;
    if (const uint8_t* header = reader.Chunk(MODEL_CHUNK_COLLISION_HEADER, 12, COLLISION_HEADER_VERSION, &bytes)) {
        if (geometryClassFlags)
            *geometryClassFlags = Word(header + 4);
        if (skeletonClassFlags)
            *skeletonClassFlags = Word(header + 8);
    }
    if (collisionRecords)
        AppendRecords(&reader, MODEL_CHUNK_COLLISION, COLLISION_RECORDS_VERSION, collisionRecords);
    if (cylinders)
        AppendRecords(&reader, MODEL_CHUNK_BOUNDING_CYLINDERS, CYLINDERS_VERSION, cylinders);
    reader.ReleaseChunks();
}

void ModelReadSightPlanes(HFile file, TArray<uint8_t>* flags, TArray<uint32_t>* planeCounts,
                          TArray<ModelSightPlane>* planes) {
    ASSERT(flags);
    ASSERT(planeCounts);
    ASSERT(planes);
    if (!file)
        return;
    CCollisionReader reader(file);
    uint32_t bytes = 0;
    const uint8_t* data = reader.Chunk(MODEL_CHUNK_SIGHT_PLANES, 8, SIGHT_PLANES_VERSION, &bytes);
    if (data) {
        const uint32_t groups = Word(data + 4);
        size_t at = 8;
        for (uint32_t i = 0; i < groups && bytes - at >= 8; ++i) {
            const uint32_t kind = Word(data + at), count = Word(data + at + 4);
            at += 8;
            if (count > (bytes - at) / sizeof(ModelSightPlane))
                break;
            const size_t planeBytes = (size_t)count * sizeof(ModelSightPlane);
            if (kind < sizeof(SIGHT_PLANE_FLAGS)) {
                flags->Add(SIGHT_PLANE_FLAGS[kind]);
                planeCounts->Add(count);
                const unsigned first = planes->Count();
                planes->SetCount(first + count);
                memcpy(planes->Ptr() + first, data + at, planeBytes);
            }
            at += planeBytes;
        }
    }
    reader.ReleaseChunks();
}
