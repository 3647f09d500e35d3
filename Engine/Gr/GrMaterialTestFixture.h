#pragma once
// The fixture of the material tests: an interactive context, textures on demand, the
// records of every pass of a material, and the logs written meanwhile.

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Tests/Support/TestSupport.h"

#include <ostream>
#include <string>
#include <vector>

inline bool operator==(const GrStageRecord& a, const GrStageRecord& b) {
    return !memcmp(&a, &b, sizeof(a));
}

inline void PrintTo(const GrStageRecord& r, std::ostream* os) {
    *os << std::hex << "{0x" << r.argMask << ", " << std::dec << r.colorOp << ", " << r.alphaOp << ", 0x" << std::hex
        << r.texFlags << std::dec << ", " << r.texLayer << ", " << r.texArray << ", " << r.texTransform << ", "
        << r.pixelProgram << ", " << r.vertexProgram << "}";
}

constexpr int32_t NO_UV = GR_STAGE_NO_UV_SET;

// A stage record of a folded pass and its end record.
inline GrStageRecord Stage(uint32_t argMask, uint32_t colorOp, uint32_t alphaOp, uint32_t flags, int32_t layer,
                           int32_t uv = 0, int32_t transform = -1) {
    return {argMask, colorOp, alphaOp, flags, layer, layer < 0 ? NO_UV : uv, layer < 0 ? -1 : transform, -1, -1};
}
inline GrStageRecord End(uint32_t bufferOp, uint32_t flags = 0) {
    return {0, bufferOp, GR_TEXOPS, flags, -1, NO_UV, -1, -1, -1};
}

using Passes = std::vector<std::vector<GrStageRecord>>;

class GrMaterialFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        for (HGrMaterial m : m_materials)
            HandleClose(m);
        for (HGrTexture t : m_textures)
            HandleClose(t);
        LogQueueDestroy(m_log);
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Textures that live as long as the test.
    HGrTexture Texture() {
        m_textures.push_back(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0));
        return m_textures.back();
    }
    std::vector<HGrTexture> Textures(unsigned count) {
        std::vector<HGrTexture> out;
        for (unsigned i = 0; i < count; ++i)
            out.push_back(Texture());
        return out;
    }
    HGrMaterial Keep(HGrMaterial m) {
        m_materials.push_back(m);
        return m;
    }

    // Passes asked as a driver does, capacity records at a time, until the last.
    static Passes GetPasses(GrMaterial* material, uint32_t capacity, uint32_t* result = nullptr) {
        uint32_t shaderId = 0, shaderFlags = 0, setId = 0, flags = 0, order = 0;
        IGrMaterialGetDrawInfo(material, &shaderId, &shaderFlags, &setId, &flags, &order);
        Passes passes;
        uint32_t counts[16] = {};
        GrStageRecord records[64];
        for (uint32_t pass = 0; pass < 16; ++pass) {
            counts[pass] = capacity;
            uint32_t last = 0, targets = 0;
            uint32_t ok = IGrShaderGetPassData(shaderId, pass, counts, records, &shaderFlags, &targets, &last);
            if (result)
                *result = ok;
            passes.emplace_back(records, records + counts[pass]);
            if (last)
                break;
        }
        return passes;
    }
    static Passes GetPasses(HGrMaterial m, uint32_t capacity, uint32_t* result = nullptr) {
        return GetPasses(IGrMaterialGet(m), capacity, result);
    }

    // Error and debug lines logged since the last call.
    std::vector<std::string> Logged() {
        std::vector<std::string> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_log, &severity)) {
            std::string line;
            for (const char16_t* c = text; *c; ++c)
                line.push_back((char)*c);
            lines.push_back(line);
        }
        return lines;
    }

    PropContext* m_context = nullptr;
    LogQueue* m_log = nullptr;
    std::vector<HGrTexture> m_textures;
    std::vector<HGrMaterial> m_materials;
};
