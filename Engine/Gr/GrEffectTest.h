#pragma once
// The effects' tests: an interactive property context, the recording device, the effects'
// generator seeded, and every handle kept here closed at the end.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <vector>

class GrEffectFixture : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TestGrDeviceFixture::SetUp();
        RandomRandSeed(68);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }
    void TearDown() override {
        for (HandleRec* handle : m_handles)
            HandleClose(handle);
        IGrModelShutdown();
        TestGrDeviceFixture::TearDown();
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // Closed before what was kept earlier.
    template <class H>
    H Keep(H handle) {
        EXPECT_NE(handle, nullptr);
        if (handle)
            m_handles.insert(m_handles.begin(), handle);
        return handle;
    }

    TestLogLines m_log;
    PropContext* m_context = nullptr;
    std::vector<HandleRec*> m_handles;
};

inline GrMatrix TestIdentity() {
    GrMatrix m;
    GrMatrixSetIdentity(&m);
    return m;
}

// What an effect announces, written into buffers of exactly that size; the provider must report
// its output done.
struct TestEffectDrawn {
    std::vector<CloudVertex> vertices;
    std::vector<uint16_t> indices;
};
inline TestEffectDrawn TestEffectDraw(CIGrGeometry* effect, const GrMatrix& view, uint32_t renderFlags) {
    TestEffectDrawn d;
    d.vertices.resize(effect->GetVertexCount());
    d.indices.resize(effect->GetIndexCount());
    const GrMatrix identity = TestIdentity();
    uint32_t flag = 1;
    effect->OutputVertices((uint32_t)d.vertices.size(), d.vertices.data(), CloudVertex::Fvf,
                           (uint32_t)d.indices.size(), d.indices.data(), &identity, &view, &flag, renderFlags);
    EXPECT_EQ(flag, 0u);
    return d;
}
