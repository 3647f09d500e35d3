#include "Engine/Gr/GrTransformServices.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestSupport.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

class GrTransformServicesTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        m_model = new CGrModel;
        m_model->IncRef();
        m_model->m_debugId = 0x41;
    }
    void TearDown() override {
        m_model->DecRef();
        TestGrDeviceFixture::TearDown();
    }

    // Submodels with the given numbers of group matrices.
    void SetGroups(std::vector<GrMatrix> matrices, std::vector<uint32_t> counts) {
        m_model->m_combinedOffset.SetCount(0);
        m_model->m_combinedOffset.Add(0);
        for (uint32_t count : counts)
            m_model->m_combinedOffset.Add(m_model->m_combinedOffset.Top() + count);
        m_model->m_combinedTransform.SetCount(0);
        m_model->m_combinedTransform.Add(matrices.data(), (unsigned)matrices.size());
    }

    CGrModel* m_model = nullptr;
};

GrMatrix Rows(const GrVec4& r0, const GrVec4& r1, const GrVec4& r2) {
    GrMatrix m;
    GrMatrixSetRows(&m, r0, r1, r2);
    return m;
}

glm::mat4 ToGlm(const GrMatrix& m) {
    glm::mat4 g(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            g[c][r] = m.m[r][c];
    return g;
}

// Every log line written while it lives.
class LogLines {
public:
    LogLines() : m_queue(LogQueueCreate(0)) {}
    ~LogLines() { LogQueueDestroy(m_queue); }
    std::vector<std::u16string> Read() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_queue, &severity))
            lines.push_back(text);
        return lines;
    }

private:
    LogQueue* m_queue;
};

}  // namespace

TEST_F(GrTransformServicesTest, FrustumDataByIdAndItsFreedId) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1, 1000, 1.5f, GR_PERSPECTIVE_VERTICAL);
    const Vec3 eye = {10, -5, 30};
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {0, 0, 0}, {0, 1, 0});
    CGrFrustum* frustum = IGrTransformGetFrustum();
    float view[16], projection[16], outEye[3];
    IGrFrustumGetData(frustum->m_id, view, projection, outEye);
    float expectedView[16], expectedProjection[16];
    GrTransformGetViewProjection(expectedView, expectedProjection);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(view[i], expectedView[i]) << i;
        EXPECT_EQ(projection[i], expectedProjection[i]) << i;
    }
    EXPECT_NEAR(outEye[0], eye.x, 1e-4f);
    EXPECT_NEAR(outEye[1], eye.y, 1e-4f);
    EXPECT_NEAR(outEye[2], eye.z, 1e-4f);

    uint32_t id = frustum->m_id;
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);  // nobody holds it: its id is freed
    EXPECT_ASSERT(IGrFrustumGetData(id, view, projection, outEye), "!index || m_refArray[index]");
    EXPECT_ASSERT(IGrFrustumGetData(0, view, projection, outEye), "ptr");
}

TEST_F(GrTransformServicesTest, AnOrthographicFrustumExpandsByItsOwnRule) {
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 640, 480}, 10);
    CGrFrustum* frustum = IGrTransformGetFrustum();
    float view[16], projection[16], eye[3];
    IGrFrustumGetData(frustum->m_id, view, projection, eye);
    EXPECT_FLOAT_EQ(projection[10], 0.1f);
    EXPECT_FLOAT_EQ(projection[12], -1);
    EXPECT_EQ(projection[11], 0);
    EXPECT_EQ(projection[15], 1);
}

TEST_F(GrTransformServicesTest, DepthPlanesGiveWOnEachGroupsVertices) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.1f, 800, 16.0f / 9, GR_PERSPECTIVE_DIAGONAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {40, 20, -100}, {0, 0, 300}, {0, 1, 0});
    CGrFrustum* frustum = IGrTransformGetFrustum();
    GrMatrix moved = Rows({1, 0, 0, 50}, {0, 1, 0, -20}, {0, 0, 1, 200});
    GrMatrix turned = Rows({0, 0, 2, 5}, {0, 2, 0, 6}, {-2, 0, 0, 400});
    SetGroups({moved, turned}, {2, 0});
    const float* planes;
    IGrFrustumGetDepthPlanes(frustum->m_id, m_model->m_id, 0, &planes);
    const glm::mat4 viewProjection = ToGlm(frustum->m_projection) * ToGlm(frustum->m_view);
    const glm::vec4 vertices[] = {{0, 0, 0, 1}, {10, -3, 7, 1}, {-25, 40, 90, 1}};
    const GrMatrix* groups[] = {&moved, &turned};
    for (int g = 0; g < 2; ++g) {
        const float* plane = planes + 4 * g;
        for (const glm::vec4& v : vertices) {
            float expectedW = (viewProjection * ToGlm(*groups[g]) * v)[2];
            EXPECT_NEAR(plane[0] * v.x + plane[1] * v.y + plane[2] * v.z + plane[3], expectedW, 1e-5f) << g;
        }
    }
    // The eye's W is 0.
    Vec3 eyeLocal;
    GrMatrixApplyInversePoint(moved, &eyeLocal, 40, 20, -100);
    EXPECT_NEAR(planes[0] * eyeLocal.x + planes[1] * eyeLocal.y + planes[2] * eyeLocal.z + planes[3], 0, 1e-5f);

    IGrFrustumGetDepthPlanes(frustum->m_id, m_model->m_id, 1, &planes);  // no groups: empty
    EXPECT_ASSERT(IGrFrustumGetDepthPlanes(frustum->m_id, m_model->m_id, 2, &planes),
                  "submodel < m_submodel.Count()");
}

TEST_F(GrTransformServicesTest, SubmodelMatricesInEachLayout) {
    GrMatrix a = Rows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12});
    GrMatrix b = Rows({0, 1, 0, -1}, {-1, 0, 0, -2}, {0, 0, 1, -3});
    GrMatrix c = Rows({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 7});
    SetGroups({a, b, c}, {1, 2});

    const GrMatrix* own;
    IGrModelIdGetSubmodelTransform(m_model->m_id, 1, &own);
    EXPECT_EQ(own, m_model->m_combinedTransform.Ptr() + 1);

    uint32_t count;
    const float* matrices;
    IGrModelGetSubmodelMatrices(m_model->m_id, 1, &count, &matrices);
    ASSERT_EQ(count, 2u);
    float expected[16];
    GrMatrixTo4x4(b, expected);
    EXPECT_EQ(memcmp(matrices, expected, sizeof(expected)), 0);
    GrMatrixTo4x4(c, expected);
    EXPECT_EQ(memcmp(matrices + 16, expected, sizeof(expected)), 0);

    const float* flat = nullptr;
    EXPECT_EQ(IGrModelGetSubmodelMatrices3x4(m_model->m_id, 0, &count, &flat), flat);
    ASSERT_EQ(count, 1u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(flat[i], i + 1) << i;
    EXPECT_ASSERT(IGrModelGetSubmodelMatrices(m_model->m_id, 2, &count, &matrices), "submodel < m_submodel.Count()");
}

TEST_F(GrTransformServicesTest, BumpMatrices) {
    m_model->m_auxTextureTransform.Add(Rows({2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}));
    m_model->m_auxTextureTransform.Add(Rows({1, 2, 0, 9}, {3, 4, 0, 9}, {0, 0, 1, 0}));
    const float* out;
    const int32_t fill[2] = {1, 1};
    IGrModelGetBumpMatrices(m_model->m_id, 2, fill, &out);
    // (m00, m10, m01, m11) of matrix 1.
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 3, 2, 4}));

    const int32_t indices[2] = {-1, 0};
    IGrModelGetBumpMatrices(m_model->m_id, 2, indices, &out);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{1, 3, 2, 4, 2, 0, 0, 3}));

    const int32_t lowByte[1] = {0x101};
    IGrModelGetBumpMatrices(m_model->m_id, 1, lowByte, &out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 3, 2, 4}));
}

TEST_F(GrTransformServicesTest, ABumpIndexBeyondTheModelGivesZerosAndALogLine) {
    m_model->m_auxTextureTransform.Add(Rows({2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}));
    LogLines log;
    const float* out;
    const int32_t indices[2] = {0, 5};
    IGrModelGetBumpMatrices(m_model->m_id, 2, indices, &out);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{2, 0, 0, 3, 0, 0, 0, 0}));
    std::vector<std::u16string> lines = log.Read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u"Model 0x41: bump matrix 5 asked for, 1 present."), std::u16string::npos);
}

TEST_F(GrTransformServicesTest, TextureMatrices) {
    GrMatrix t2d;
    GrMatrixSetTexture2d(&t2d, {2, 0.5f, 0.5f}, {-0.5f, 3, 0.25f});
    GrMatrix t3d = Rows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12});
    m_model->m_textureTransform.Add(t2d);
    m_model->m_textureTransform.Add(t3d);
    const float* out;
    const int32_t indices[3] = {0, 1, 0x100};
    const uint32_t is3d[3] = {0, 1, 1};
    IGrModelGetTextureMatrices(m_model->m_id, 3, indices, is3d, &out);
    const float flat[16] = {2, -0.5f, 0, 0, 0.5f, 3, 0, 0, 0.5f, 0.25f, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<float>(out, out + 16), std::vector<float>(flat, flat + 16));
    float full[16];
    GrMatrixTo4x4(t3d, full);
    EXPECT_EQ(std::vector<float>(out + 16, out + 32), std::vector<float>(full, full + 16));
    GrMatrixTo4x4(t2d, full);
    EXPECT_EQ(std::vector<float>(out + 32, out + 48), std::vector<float>(full, full + 16));

    // −1 leaves an entry as it was; an index beyond the model gives the identity.
    LogLines log;
    const int32_t next[3] = {-1, 7, -1};
    IGrModelGetTextureMatrices(m_model->m_id, 3, next, is3d, &out);
    EXPECT_EQ(std::vector<float>(out, out + 16), std::vector<float>(flat, flat + 16));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<float>(out + 16, out + 32), std::vector<float>(identity, identity + 16));
    EXPECT_EQ(log.Read().size(), 1u);
}

TEST_F(GrTransformServicesTest, ModelsCaptureTheTextureAndBumpStacks) {
    HGrModel handle = HandleCreate(m_model, "HGrModel", GR_MODEL_ACCESS_KEY);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {2, 2, 1}, {0.5f, 0, 0});
    GrModelSetTextureTransform(handle, 2);
    GrTransformScale(GR_TRANSFORM_BUMP_ENV, {0.5f, 0.25f, 1});
    GrModelSetAuxTextureTransform(handle, 0);
    unsigned count;
    const GrMatrix* matrices;
    IGrModelGetTextureTransforms(m_model, &count, &matrices);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(memcmp(&matrices[2], GrTransformGetMatrix(GR_TRANSFORM_TEXTURE), sizeof(GrMatrix)), 0);
    const GrMatrix zero = {};
    EXPECT_EQ(memcmp(&matrices[0], &zero, sizeof(GrMatrix)), 0);
    IGrModelGetAuxTextureTransforms(m_model, &count, &matrices);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(matrices[0].m[1][1], 0.25f);
    HandleClose(handle);
}
