#include "Tests/Support/TestModelFile.h"

#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/ModelFvf.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Services/Riff.h"

#include <algorithm>
#include <math.h>

std::string TestModelGeometry::Chunk() const {
    uint32_t shaderCount = 0;
    for (const auto& m : layered)
        shaderCount += (uint32_t)m.shaders.size();
    uint32_t textures = 0, consts = 0, anims = 0;
    for (const auto& m : binary) {
        textures += (uint32_t)m.textures.size();
        consts += (uint32_t)m.consts.size();
        anims += (uint32_t)m.uvAnims.size();
    }
    uint32_t emitters = 0, planes = 0;
    for (const auto& c : clouds) {
        emitters += (uint32_t)c.emitters.size();
        planes += c.planes;
    }
    planes = std::max(planes, (uint32_t)planeTypes.size());

    ModelFileGeometryHeader h = {};
    h.version = MODEL_FILE_VERSION;
    h.sectionFlags = sectionFlags | (lights.empty() ? 0u : (uint32_t)MODEL_GEOM_SECTION_LIGHTS) |
                     (cloths.empty() ? 0u : (uint32_t)MODEL_GEOM_SECTION_CLOTHS) |
                     (lightning.empty() ? 0u : (uint32_t)MODEL_GEOM_SECTION_LIGHTNING);
    h.modelSignature = modelSignature;
    h.visSignature = visSignature;
    h.layeredMtlCount = (uint8_t)layered.size();
    h.binaryMtlCount = (uint8_t)binary.size();
    h.binaryMtlConstCount = (uint16_t)consts;
    h.layeredShaderCount = (uint8_t)shaderCount;
    h.binaryTextureCount = (uint8_t)textures;
    h.binaryMtlUVAnimCount = (uint16_t)anims;
    h.slotModeFlag = slotModeFlag;
    h.classFlags = classFlags;
    h.lightCount = (uint8_t)lights.size();
    h.streakSystemCount = (uint8_t)streaks.size();
    h.streakCount = streaks.empty() ? 0 : (uint8_t)streakEmitters;
    h.cloudCount = (uint32_t)clouds.size();
    h.emitterCount = emitters;
    h.obstructionPlaneCount = clouds.empty() ? 0 : planes;
    h.cloudBytes = clouds.empty() ? 0 : 88 * h.cloudCount + 80 * emitters + 24 * planes;
    h.geosetCount = (uint32_t)geosets.size();
    h.visTableCount = (uint32_t)visTables.size();
    h.meshCount = (uint16_t)meshes.size();
    h.taggedMeshCount = (uint16_t)taggedMeshes.size();
    h.lightAnimCount = (uint16_t)lightAnims.size();
    h.lightningCount = (uint16_t)lightning.size();
    TestModelBytes b;
    b.Put(h);
    for (const auto& l : lights)
        b.Put(l);
    for (const auto& a : lightAnims) {
        b.Put(a.lightId).Put(0u).Put((uint32_t)a.colourTimes.size());
        for (const auto& t : a.times)
            b.Put((uint32_t)t.size());
        for (float t : a.colourTimes)
            b.Put(t);
        b.Raw(std::string(3 * a.colourTimes.size(), '\x7f'));
        for (const auto& t : a.times) {
            for (float time : t)
                b.Put(time);
            for (size_t i = 0; i < t.size(); ++i)
                b.Put(1.0f);
        }
    }
    // Layered table: records, then the shaders as parallel arrays.
    std::vector<TestModelShader> shaders;
    for (const auto& m : layered) {
        b.Put(m.mtlFlags).Put(m.sortOrder).Put(m.mtlKey).Put(m.pixelShaderId).Put((uint8_t)m.shaders.size());
        shaders.insert(shaders.end(), m.shaders.begin(), m.shaders.end());
    }
    for (const auto& s : shaders)
        b.Put(s.texFlags);
    for (const auto& s : shaders)
        b.Put(s.texArray);
    for (const auto& s : shaders)
        b.Put(s.texTransformHash);
    for (const auto& s : shaders)
        b.Put(s.texOp);
    for (const auto& s : shaders)
        b.Put(s.texPathIndex);
    if (slotModeFlag)
        for (const auto& s : shaders)
            b.Put(s.texSlot);
    std::vector<TestModelBinaryTexture> texs;
    std::vector<TestModelConst> constList;
    std::vector<std::pair<uint32_t, uint32_t>> animList;
    for (const auto& m : binary) {
        b.Put(m.mtlFlags).Put(m.mtlFileIndex).Put(m.mtlKey).Put((uint8_t)m.textures.size()).Put((uint8_t)m.consts.size());
        b.Put((uint8_t)m.uvAnims.size());
        texs.insert(texs.end(), m.textures.begin(), m.textures.end());
        constList.insert(constList.end(), m.consts.begin(), m.consts.end());
        animList.insert(animList.end(), m.uvAnims.begin(), m.uvAnims.end());
    }
    for (const auto& t : texs)
        b.Put(t.texFlags);
    for (const auto& t : texs)
        b.Put(t.texValue);
    if (slotModeFlag)
        for (const auto& t : texs)
            b.Put(t.texSlot);
    for (const auto& c : constList)
        b.Put(c.value);
    for (const auto& c : constList)
        b.Put(c.key);
    for (const auto& c : constList)
        b.Raw(c.name).Put('\0');
    for (const auto& a : animList)
        b.Put(a.first);
    for (const auto& a : animList)
        b.Put(a.second);
    if (!cloths.empty()) {
        std::string records;
        for (const auto& c : cloths)
            records += c;
        b.Put((uint32_t)records.size()).Put((uint32_t)cloths.size()).Raw(records);
    }
    for (const auto& l : lightning)
        b.Put(l.first);
    for (const auto& l : lightning)
        b.Raw(l.second);
    for (const auto& g : geosets) {
        uint32_t lod1 = g.lod1.empty() ? (uint32_t)g.indices.size() : (uint32_t)g.lod1.size();
        uint32_t lod2 = g.lod2.empty() ? lod1 : (uint32_t)g.lod2.size();
        b.Put(g.materialIndex).Put(g.marker).Put((uint32_t)g.indices.size()).Put(lod1).Put(lod2).Put(g.vertexCount);
        b.Put(g.modelFvf).Put((uint32_t)g.groupBoneCounts.size()).Put((uint32_t)g.boneIndices.size())
            .Put(g.seams.empty() ? g.seamCount : (uint32_t)g.seams.size());
        for (const auto* list : {&g.indices, &g.lod1, &g.lod2})
            for (uint16_t i : *list)
                b.Put(i);
        uint32_t grFvf = ModelFvfToGrFvf(g.modelFvf);
        uint32_t size = GrFvfGetVertexSize(grFvf);
        std::string vertices = g.vertices.empty() ? std::string((size_t)size * g.vertexCount, '\0') : g.vertices;
        if ((grFvf & GR_FVF_GROUP) && g.vertices.empty()) {
            uint32_t offset = GrFvfGetElementOffset(grFvf, GR_FVF_GROUP), v = 0;
            for (uint32_t group = 0; group < g.groupVertexCounts.size(); ++group)
                for (uint32_t n = 0; n < g.groupVertexCounts[group] && v < g.vertexCount; ++n, ++v)
                    TestModelPatch(&vertices, (size_t)v * size + offset, group);
        }
        b.Raw(vertices);
        for (uint32_t n : g.groupBoneCounts)
            b.Put(n);
        for (uint32_t n : g.boneIndices)
            b.Put(n);
        if (g.seams.empty())
            b.Raw(std::string(12 * g.seamCount, '\0'));
        for (const auto& seam : g.seams)
            b.Put(seam[0]).Put(seam[1]).Put(seam[2]);
    }
    for (const auto* list : {&meshes, &taggedMeshes})
        for (const auto& m : *list) {
            if (list == &taggedMeshes)
                b.Put(0x7A67u);
            b.Put((uint32_t)m.first.size()).Put(m.second);
            for (uint16_t i : m.first)
                b.Put(i);
            const size_t mesh = (size_t)(&m - list->data());
            if (list == &meshes && mesh < meshPositions.size() && !meshPositions[mesh].empty())
                for (float f : meshPositions[mesh])
                    b.Put(f);
            else
                b.Raw(std::string(12 * m.second, '\0'));
        }
    for (const auto& s : streaks)
        b.Put(0u).Put(s.materialIndex).Put(s.boneIndex).Put(0u);
    if (!streaks.empty())
        b.Raw(std::string(MODEL_STREAK_EMITTER_BYTES * streakEmitters, '\0'));
    for (const auto& t : visTables) {
        b.Put((uint32_t)t.size());
        for (const auto& e : t)
            b.Put(e);
    }
    if (!clouds.empty()) {
        for (const auto& c : clouds) {
            ModelFileCloud r = {};
            r.boneIndex = c.boneIndex;
            r.materialIndex = c.materialIndex;
            r.scale = c.scale;
            r.emitterCount = (uint32_t)c.emitters.size();
            r.planeCount = c.planes;
            b.Put(r);
        }
        for (const auto& c : clouds)
            for (const auto& e : c.emitters) {
                ModelFileEmitter r = {};
                r.actionPoint = e.actionPoint;
                r.rest[0] = e.tag;
                b.Put(r);
            }
        b.Raw(std::string(20 * planes, '\0'));
        for (uint32_t i = 0; i < planes; ++i)
            b.Put(i < planeTypes.size() ? planeTypes[i] : 0u);
    }
    return b.bytes;
}

static void PutKeyBlock(TestModelBytes* b, const TestModelBone& bone, const std::vector<unsigned>& runs,
                        const std::vector<uint32_t>& valueBytes) {
    for (unsigned r : runs)
        b->Put((uint16_t)bone.times[r].size());
    for (size_t k = 0; k < runs.size(); ++k) {
        for (int32_t t : bone.times[runs[k]])
            b->Put(t);
        const std::vector<float>& values = bone.values[runs[k]];
        if (values.empty())
            b->Raw(std::string(valueBytes[k] * bone.times[runs[k]].size(), '\0'));
        else
            b->Raw(std::string((const char*)values.data(), 4 * values.size()));
    }
}

std::string TestModelSkeleton::Chunk() const {
    ModelFileSkeletonHeader h = {};
    h.version = MODEL_FILE_VERSION;
    h.sectionFlags = sectionFlags;
    h.modelSignature = modelSignature;
    h.visSignature = visSignature;
    h.cylinderCount = (uint32_t)cylinders.size();
    h.sequenceCount = (uint32_t)sequences.size();
    h.classFlags = classFlags;
    h.impostorDistance = impostorDistance;
    h.attachKey = attachKey;
    h.attachScale = attachScale;
    h.boneCount = (uint32_t)bones.size();
    h.chunkFlags = chunkFlags;
    h.actionPointCount = (uint32_t)actionPoints.size();
    h.visTrackCount = (uint32_t)visTracks.size();
    h.markerCount = (uint16_t)markers.size();
    h.attachEventCount = (uint16_t)attachEvents.size();
    h.soundEffectCount = (uint32_t)sounds.size();
    h.soundEffectExtraCount = (uint32_t)soundTable.size();
    h.texAnimCount = (uint32_t)texAnims.size();
    h.keyList1Count = (uint16_t)keyLists[0].size();
    h.deformerCount = (uint16_t)deformers.size();
    h.keyList5Count = (uint8_t)keyLists[4].size();
    h.keyList2Count = (uint8_t)keyLists[1].size();
    h.keyList4Count = (uint8_t)keyLists[3].size();
    h.keyList3Count = (uint8_t)keyLists[2].size();
    TestModelBytes b;
    b.Put(h);
    for (const auto& c : cylinders)
        b.Put(c);
    for (const auto& a : actionPoints)
        b.Put(a);
    for (const auto& bone : bones)
        b.Put(ModelFileBone{{bone.pivot[0], bone.pivot[1], bone.pivot[2]}, bone.boneFlags});
    for (const auto& bone : bones)
        PutKeyBlock(&b, bone, {0, 1, 2}, {12, 16, 12});
    for (const auto& v : visTracks) {
        b.Put(v.key).Put((uint32_t)v.times.size()).Put(v.parity);
        for (int32_t t : v.times)
            b.Put(t);
    }
    for (const auto& m : markers)
        b.Put(m.first);
    for (const auto& m : markers)
        b.Put(m.second);
    for (const auto& s : sequences)
        b.Put(s);
    for (const auto& d : deformers) {
        b.Put(0u).Put(d.first).Put(0u).Put((uint32_t)d.second.size());
        for (uint32_t bone : d.second)
            b.Put(bone);
    }
    for (const auto& s : sounds)
        b.Put(s.first);
    for (const auto& s : sounds)
        b.Put(s.second);
    for (const auto& entry : soundTable)
        b.Put(entry[0]).Put(entry[1]).Put(entry[2]);
    for (const auto& t : texAnims)
        b.Put(ModelFileTexAnim{{0, 0, 0}, t.boneFlags, 0});
    for (const auto& t : texAnims)
        PutKeyBlock(&b, t, {0, 2}, {12, 12});
    static const unsigned ORDER[] = {0, 4, 1, 3, 2};
    static const uint32_t VALUE_BYTES[] = {4, 4, 16, 1, 4};
    for (unsigned list : ORDER)
        for (const auto& k : keyLists[list]) {
            b.Put(k.key).Put((uint32_t)k.times.size());
            for (int32_t t : k.times)
                b.Put(t);
            b.Raw(k.values.empty() ? std::string(VALUE_BYTES[list] * k.times.size(), '\0') : k.values);
        }
    for (const auto& e : attachEvents)
        b.Put(e.first);
    for (const auto& e : attachEvents)
        b.Put(e.second);
    return b.bytes;
}

std::string TestModelNameList(const std::vector<std::u16string>& names) {
    TestModelBytes b;
    b.Put((uint32_t)names.size());
    for (const auto& name : names) {
        for (char16_t c : name)
            b.Put(c);
        b.Put(u'\0');
    }
    return b.bytes;
}

std::string TestModelCameras(const std::vector<TestModelCamera>& cameras) {
    TestModelBytes b;
    b.Put(1u).Put((uint32_t)cameras.size());
    static const uint32_t VALUE_BYTES[] = {12, 16, 4};
    for (const auto& c : cameras) {
        ModelFileCameraHead h = {};
        h.id = c.id;
        h.positionKeys = (uint32_t)c.times[0].size();
        h.rotationKeys = (uint32_t)c.times[1].size();
        h.fovKeys = (uint32_t)c.times[2].size();
        b.Put(h);
        for (int k = 0; k < 3; ++k) {
            for (float t : c.times[k])
                b.Put(t);
            b.Raw(std::string(VALUE_BYTES[k] * c.times[k].size(), '\0'));
        }
    }
    return b.bytes;
}

std::string TestModelFile(unsigned type, const std::vector<std::pair<uint32_t, std::string>>& chunks) {
    HRiff riff = RiffCreate(type);
    for (const auto& chunk : chunks) {
        TArray<uint8_t>* out = RiffWriteChunkBegin(riff, chunk.first);
        out->Add((const uint8_t*)chunk.second.data(), (unsigned)chunk.second.size());
        RiffWriteChunkEnd(riff, chunk.first);
    }
    TArray<uint8_t> bytes(256);
    RiffSave(riff, &bytes);
    HandleClose(riff);
    return std::string((const char*)bytes.Ptr(), bytes.Count());
}

// ---- The packed form

std::string TestModelDeltaDelta(const std::vector<uint32_t>& values) {
    std::string out;
    uint32_t last = 0, before = 0;
    for (uint32_t value : values) {
        uint32_t predicted = 2 * last - before;
        int32_t difference = (int32_t)(value - predicted);
        uint32_t magnitude = difference >= 0 ? (uint32_t)difference : 0u - (uint32_t)difference;
        uint8_t first = (uint8_t)((magnitude & 0x3F) | (difference >= 0 ? 0x40 : 0));
        uint32_t rest = magnitude >> 6;
        out.push_back((char)(first | (rest ? 0x80 : 0)));
        for (int k = 0; k < 3 && rest; ++k) {
            uint32_t next = rest >> 7;
            out.push_back((char)((rest & 0x7F) | (next ? 0x80 : 0)));
            rest = next;
        }
        if (rest)
            out.push_back((char)rest);
        before = last;
        last = value;
    }
    return out;
}

std::string TestModelSignedDelta(uint16_t previous, uint16_t value) {
    int16_t difference = (int16_t)(uint16_t)(value - previous);
    uint32_t magnitude = difference >= 0 ? (uint32_t)difference : (uint32_t)-(int32_t)difference;
    std::string out;
    uint32_t rest = magnitude >> 6;
    out.push_back((char)((magnitude & 0x3F) | (difference < 0 ? 0x40 : 0) | (rest ? 0x80 : 0)));
    if (rest) {
        out.push_back((char)((rest & 0x7F) | (rest >> 7 ? 0x80 : 0)));
        if (rest >> 7)
            out.push_back((char)(rest >> 7));
    }
    return out;
}

std::pair<uint16_t, uint16_t> TestModelPackDirection(float x, float y, float z) {
    uint16_t a = (uint16_t)lround((x + 1.0) * 65535.0 / 2.0);
    uint16_t b = (uint16_t)lround((y + 1.0) * 32767.0 / 2.0);
    return {a, (uint16_t)(b | (z < 0 ? 0x8000 : 0))};
}

std::string TestPackedGeoset::Bytes() const {
    uint32_t vertexCount = (uint32_t)positions.size() / 3;
    TestModelBytes b;
    b.Put(geosetFlags).Put(materialIndex).Put((uint32_t)indices.size()).Put(vertexCount).Put(uvSetCount);
    b.Put((uint32_t)groupVertexCounts.size()).Put((uint32_t)boneIndices.size()).Put((uint32_t)seams.size());
    for (uint16_t i : indices)
        b.Put(i);
    for (float p : positions)
        b.Put(p);
    std::vector<std::pair<uint16_t, uint16_t>> up(vertexCount, TestModelPackDirection(0, 0, 1));
    const std::pair<const std::vector<std::pair<uint16_t, uint16_t>>*, bool> streams[] = {
        {&normals, true}, {&tangents, (geosetFlags & 0x08) != 0}, {&bitangents, (geosetFlags & 0x10) != 0}};
    for (const auto& stream : streams)
        if (stream.second)
            for (const auto& w : stream.first->empty() ? up : *stream.first)
                b.Put(w.first).Put(w.second);
    b.Put((uint16_t)uRuns.size()).Put((uint16_t)vRuns.size());
    for (const auto* runs : {&uRuns, &vRuns})
        for (const auto& r : *runs)
            b.Put(r.first);
    for (const auto* runs : {&uRuns, &vRuns})
        for (const auto& r : *runs)
            b.Put(r.second);
    for (const auto& f : fractions)
        b.Put(f.first).Put(f.second);
    for (uint16_t n : groupVertexCounts)
        b.Put(n);
    for (uint8_t n : groupBoneCounts)
        b.Put(n);
    for (uint8_t n : boneIndices)
        b.Put(n);
    for (const auto& s : seams)
        b.Put(s.vertexIndex).Put(s.key1).Put(s.key2);
    return b.bytes;
}

std::string TestPackedCloth::Bytes() const {
    uint32_t stride = 12 + 8u * uvSetCount;
    std::string vertices = vertexBytes;
    uint16_t count = vertexCount;
    if (vertices.empty()) {
        count = (uint16_t)(positions.size() / 3);
        for (uint16_t v = 0; v < count; ++v) {
            vertices.append((const char*)&positions[3 * v], 12);
            vertices.append(stride - 12, '\0');
        }
    }
    TestModelBytes b;
    b.Put((uint32_t)groupSizes.size()).Put((uint32_t)bones.size()).Put(materialIndex).Put(clothFlags).Put(weight);
    b.Put(rigidness).Put(bendConstraints).Put(uvSetCount).Put(count).Put((uint32_t)indices.size()).Put(lockCount);
    b.Put(colliderCount).Put((uint16_t)softLocks.size());
    for (const auto* list : {&groupSizes, &bones, &groupNumbers})
        for (uint32_t n : *list)
            b.Put(n);
    b.Raw(vertices);
    for (uint16_t i : indices)
        b.Put(i);
    for (uint8_t c = 0; c < colliderCount; ++c)
        b.Put((uint32_t)c).Put(1u).Raw(std::string(28, '\0'));
    for (const auto& s : softLocks)
        b.Put(s.first).Put(s.second);
    return b.bytes;
}

std::string TestPackedGeometry::Chunk() const {
    uint32_t flags = sectionFlags | (cloths.empty() ? 0u : (uint32_t)MODEL_GEOM_SECTION_CLOTHS) |
                     (geosets.empty() ? 0u : (uint32_t)MODEL_GEOM_SECTION_GEOSETS);
    for (const auto& s : sections)
        flags |= s.first;
    TestModelBytes b;
    b.Put(MODEL_FILE_VERSION).Put(0u).Put(flags).Put(modelSignature).Put(visSignature).Put(0u);
    b.Put(layeredMtlCount).Put(binaryMtlCount).Put(binaryMtlConstCount).Put(layeredShaderCount);
    b.Put(binaryTextureCount).Put(binaryMtlUVAnimCount).Put(slotModeFlag).Put(classFlags);
    b.Put(lod1Reduction).Put(lod2Reduction);
    auto section = [&](uint32_t bit) {
        for (const auto& s : sections)
            if (s.first == bit)
                b.Raw(s.second);
    };
    section(MODEL_GEOM_SECTION_LIGHTS);
    section(MODEL_GEOM_SECTION_LIGHT_ANIMS);
    b.Raw(tableBytes);
    if (!cloths.empty()) {
        std::string records;
        for (const auto& c : cloths)
            records += c.Bytes();
        b.Put((uint32_t)records.size()).Put((uint32_t)cloths.size()).Raw(records);
    }
    section(MODEL_GEOM_SECTION_LIGHTNING);
    if (!geosets.empty()) {
        b.Put((uint32_t)geosets.size());
        for (const auto& g : geosets)
            b.Raw(g.Bytes());
    }
    for (uint32_t bit : {MODEL_GEOM_SECTION_MESHES, MODEL_GEOM_SECTION_TAGGED_MESHES, MODEL_GEOM_SECTION_STREAKS,
                         MODEL_GEOM_SECTION_VIS_TABLES, MODEL_GEOM_SECTION_CLOUDS})
        section(bit);
    return b.bytes;
}

static void PutPackedTrack(TestModelBytes* b, const TestPackedTrack& t, bool bone) {
    if (bone)
        b->Put(ModelFileBone{{0, 0, 0}, t.flags});
    else
        b->Put(ModelFileTexAnim{{0, 0, 0}, t.flags, 0});
    for (int k = 0; k < 3; ++k)
        if (bone || k != 1)
            b->Put((uint16_t)t.times[k].size());
    for (int k = 0; k < 3; ++k) {
        if (!bone && k == 1)
            continue;
        b->Raw(TestModelDeltaDelta(t.times[k]));
        if (k != 1) {
            for (size_t i = 0; i < t.times[k].size(); ++i)
                b->Put((float)i).Put((float)k).Put(2.0f);
            continue;
        }
        std::array<uint16_t, 3> previous = {0, 0, 0};
        for (const auto& words : t.angles) {
            for (int w = 0; w < 3; ++w)
                b->Raw(TestModelSignedDelta(previous[w], words[w]));
            previous = words;
        }
    }
}

static void PutKeyLists(TestModelBytes* b, const std::vector<TestModelKeyed>& lists, uint32_t valueBytes) {
    b->Put((uint32_t)lists.size());
    for (const auto& k : lists) {
        b->Put(k.key).Put((uint32_t)k.times.size());
        for (int32_t t : k.times)
            b->Put(t);
        b->Raw(std::string(valueBytes * k.times.size(), '\x05'));
    }
}

std::string TestPackedSkeleton::Chunk() const {
    uint32_t flags = sectionFlags;
    auto use = [&](bool present, uint32_t bit) {
        if (present)
            flags |= bit;
    };
    use(!actionPoints.empty(), 0x0008);
    use(!bones.empty(), 0x0010);
    use(!texAnims.empty(), 0x0020);
    use(!keyLists[0].empty(), 0x0040);
    use(!visTracks.empty(), 0x0080);
    use(!markers.empty(), 0x0100);
    use(!sounds.empty() || soundExtras, 0x0200);
    use(!keyLists[4].empty(), 0x0400);
    use(!keyLists[1].empty(), 0x0800);
    use(!keyLists[2].empty(), 0x1000);
    use(!keyLists[3].empty(), 0x2000);
    use(!deformers.empty(), 0x4000);
    use(!attachEvents.empty(), 0x8000);
    TestModelBytes b;
    b.Put(MODEL_FILE_VERSION).Put(0u).Put(flags).Put(modelSignature).Put(visSignature);
    b.Put((uint32_t)cylinders.size()).Put((uint32_t)sequences.size()).Put(classFlags).Put(0.0f).Put(0u).Put(0u);
    for (const auto& c : cylinders)
        b.Put(c);
    if (flags & 0x0008) {
        b.Put((uint32_t)actionPoints.size());
        for (const auto& a : actionPoints)
            b.Put(a);
    }
    if (flags & 0x0010) {
        b.Put((uint32_t)bones.size()).Put(chunkFlags);
        for (const auto& bone : bones)
            PutPackedTrack(&b, bone, true);
    }
    if (flags & 0x0100) {
        b.Put((uint32_t)markers.size());
        for (const auto& m : markers)
            b.Put(m.first);
        for (const auto& m : markers)
            b.Put(m.second);
    }
    for (const auto& s : sequences)
        b.Put(s.sequenceId).Put(s.start).Put(s.end).Put(s.firstMarker).Put(s.endMarker).Put(s.seqFloat).Put(s.loopOffset);
    if (flags & 0x4000) {
        b.Put((uint32_t)deformers.size());
        for (const auto& d : deformers) {
            b.Put(0u).Put(d.first).Put(0u).Put((uint32_t)d.second.size());
            for (uint32_t bone : d.second)
                b.Put(bone);
        }
    }
    if (flags & 0x0200) {
        b.Put((uint32_t)sounds.size() | (wideSounds ? 0x10000u : 0u)).Put(soundExtras);
        for (const auto& s : sounds) {
            b.Put(s.time).Put(s.sequenceId);
            if (wideSounds)
                b.Put(s.sequenceOffset);
            else
                b.Put((uint8_t)s.sequenceOffset);
            b.Put(s.soundPathIndex).Put(s.volume).Put(s.x).Put(s.y).Put(s.z);
        }
        b.Raw(std::string(12 * soundExtras, '\x0c'));
    }
    if (flags & 0x0040)
        PutKeyLists(&b, keyLists[0], 4);
    if (flags & 0x0020) {
        b.Put((uint32_t)texAnims.size()).Put(texAnimWord);
        for (const auto& t : texAnims)
            PutPackedTrack(&b, t, false);
    }
    if (flags & 0x0800)
        PutKeyLists(&b, keyLists[1], 4);
    if (flags & 0x2000)
        PutKeyLists(&b, keyLists[3], 1);
    if (flags & 0x1000)
        PutKeyLists(&b, keyLists[2], 16);
    if (flags & 0x8000) {
        b.Put((uint32_t)attachEvents.size());
        for (const auto& e : attachEvents)
            b.Put(e.first);
        for (const auto& e : attachEvents)
            b.Put(e.second.first);
        for (const auto& e : attachEvents)
            b.Put(e.second.second);
    }
    if (flags & 0x0080) {
        b.Put((uint32_t)visTracks.size());
        for (const auto& v : visTracks) {
            b.Put(v.key).Put((uint32_t)v.times.size()).Put(v.parity);
            for (int32_t t : v.times)
                b.Put(t);
        }
    }
    if (flags & 0x0400)
        PutKeyLists(&b, keyLists[4], 4);
    return b.bytes;
}

std::string TestModelAnimFileList(const std::vector<std::u16string>& names) {
    return TestModelBytes().Put(1u).bytes + TestModelNameList(names);
}

std::map<uint32_t, std::string> TestModelExpand(const std::vector<std::pair<uint32_t, std::string>>& chunks,
                                                int* result) {
    std::string file = TestModelFile(2, chunks);
    HRiff packed = RiffOpen(0, (uint32_t)file.size(), file.data());
    HRiff expanded = RiffCreate(2), collision = RiffCreate(2);
    *result = ModelFileExpand(u"Test.mdl", packed, expanded, collision);
    std::map<uint32_t, std::string> out;
    for (HRiff riff : {expanded, collision})
        for (uint32_t id = 4000; id <= 4014; ++id) {
            uint32_t bytes = 0;
            const void* data = RiffReadChunk(riff, id, &bytes);
            if (data && bytes)
                out[id] = std::string((const char*)data, bytes);
            if (data)
                RiffReleaseChunk(riff, id);
        }
    for (HRiff riff : {packed, expanded, collision})
        HandleClose(riff);
    return out;
}

std::string TestModelExpanded(const TestModelGeometry* geometry, const TestModelSkeleton* skeleton,
                              const TestModelNames& names) {
    std::vector<std::pair<uint32_t, std::string>> chunks;
    if (!names.textures.empty())
        chunks.push_back({MODEL_CHUNK_TEXTURE_PATHS, TestModelNameList(names.textures)});
    if (!names.sounds.empty())
        chunks.push_back({MODEL_CHUNK_SOUND_PATHS, TestModelNameList(names.sounds)});
    if (!names.attachments.empty())
        chunks.push_back({MODEL_CHUNK_ATTACH_PATHS, TestModelNameList(names.attachments)});
    if (geometry)
        chunks.push_back({MODEL_CHUNK_GEOMETRY, geometry->Chunk()});
    if (skeleton)
        chunks.push_back({MODEL_CHUNK_SKELETON, skeleton->Chunk()});
    return TestModelFile(MODEL_FILE_TYPE, chunks);
}

bool TestModelWriteArchive(uint32_t fileId, unsigned stream, const std::string& bytes) {
    HFile out = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
    if (!out)
        return false;
    const bool written = FileWrite(out, bytes.data(), (uint32_t)bytes.size());
    HandleClose(out);
    return written;
}

TestModelGeoset TestModelBox(const float minPoint[3], const float maxPoint[3], uint16_t materialIndex) {
    TestModelGeoset g;
    g.materialIndex = materialIndex;
    g.modelFvf = 0x5;
    g.indices.clear();
    TestModelBytes b;
    uint16_t vertex = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            float normal[3] = {0, 0, 0};
            normal[axis] = side ? 1.0f : -1.0f;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            float corners[4][3];
            for (int k = 0; k < 4; ++k) {
                corners[k][axis] = side ? maxPoint[axis] : minPoint[axis];
                corners[k][u] = (k & 1) ? maxPoint[u] : minPoint[u];
                corners[k][v] = (k & 2) ? maxPoint[v] : minPoint[v];
                for (float c : corners[k])
                    b.Put(c);
                for (float n : normal)
                    b.Put(n);
            }
            const int tris[2][3] = {{0, 1, 2}, {1, 3, 2}};
            for (const auto& t : tris) {
                const float* p0 = corners[t[0]];
                const float* p1 = corners[t[1]];
                const float* p2 = corners[t[2]];
                const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                        e1[0] * e2[1] - e1[1] * e2[0]};
                const bool outward = cross[0] * normal[0] + cross[1] * normal[1] + cross[2] * normal[2] > 0;
                g.indices.push_back((uint16_t)(vertex + t[0]));
                g.indices.push_back((uint16_t)(vertex + (outward ? t[1] : t[2])));
                g.indices.push_back((uint16_t)(vertex + (outward ? t[2] : t[1])));
            }
            vertex += 4;
        }
    g.vertexCount = vertex;
    g.vertices = b.bytes;
    return g;
}

TestModelLayeredMtl TestModelPlainMaterial() {
    return TestModelLayeredMtl{};
}

TestModelGeoset TestModelBoxOnBone(const float minPoint[3], const float maxPoint[3], uint16_t materialIndex,
                                   uint32_t bone) {
    TestModelGeoset box = TestModelBox(minPoint, maxPoint, materialIndex);
    std::string grouped;
    for (uint32_t v = 0; v < box.vertexCount; ++v) {
        grouped.append(box.vertices, 24 * v, 12);
        grouped.append(4, '\0');
        grouped.append(box.vertices, 24 * v + 12, 12);
    }
    box.vertices = grouped;
    box.modelFvf = 0x7;
    box.groupBoneCounts = {1};
    box.boneIndices = {bone};
    return box;
}
