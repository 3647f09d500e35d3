// The builders' shapes and one-colour materials drawn through the device front end by the
// OpenGL ES driver on Mesa's llvmpipe (pinned before EGL loads) into a fixed-size pbuffer,
// checked at chosen pixels against colours decoded from the encoded blocks and against
// committed pictures (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Gr/GrBuild.h"

#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
constexpr float CELL = 32;  // the pictures' grid, in pixels
// llvmpipe's blending, lighting and DXT decoding round a little differently from the image
// library and from the float sums here: every channel of every pixel may differ by this much
// from what is expected of it...
constexpr int CHANNEL_TOLERANCE = 3;
// ...and this many pixels of a picture by more (edge pixels whose coverage moves with the
// rasteriser's rounding).
constexpr size_t MAX_DIFFERING = 16;
constexpr uint32_t BACKGROUND = 0xFF203040;
constexpr float DEPTH = 200;  // the view's z range, from 0 into the screen
constexpr float MIDDLE = 100;  // the shapes' centres

std::string Reference(const std::string& name) {
    return std::string(MG_BUILD_TEST_DATA) + "/" + name + ".png";
}

// A one-colour texel as the image library's decoder reads the block the builder encodes.
uint32_t Texel(uint32_t color) {
    uint8_t block[16];
    uint32_t format = IGrBuildEncodeColorBlock(color, block);
    uint32_t pixels[DXT_BLOCK_PIXELS];
    ImgDxtDecodeBlock(pixels, block, format == GR_FORMAT_DXT1 ? DXT_ALPHA_1BIT : DXT_ALPHA_INTERP, DXT_VARIANT_PLAIN);
    return pixels[0];
}

// The texel over the background: loaded, or blended by its alpha.
uint32_t Over(uint32_t texel, uint32_t background, bool blended) {
    return TestGrOver(texel, blended ? texel >> 24 : 255, background);
}

void ExpectColor(uint32_t got, uint32_t want, const std::string& what) {
    for (unsigned shift : {0u, 8u, 16u})
        EXPECT_NEAR((double)(got >> shift & 255), (double)(want >> shift & 255), CHANNEL_TOLERANCE)
            << what << std::hex << ": got 0x" << got << ", want 0x" << want;
}

// Where a shape stands: its centre, then turned about x, then about y (radians).
struct Placement {
    Vec3 centre;
    float aboutX, aboutY;
};

void LoadWorld(const Placement& p) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, p.centre);
    if (p.aboutX)
        GrTransformRotate(GR_TRANSFORM_WORLD, p.aboutX, {1, 0, 0});
    if (p.aboutY)
        GrTransformRotate(GR_TRANSFORM_WORLD, p.aboutY, {0, 1, 0});
}

Vec3 Apply(const GrMatrix& m, const Vec3& v, float w) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3] * w,
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3] * w,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3] * w};
}

// The pixel (counted from the top-left) that a world point falls on.
struct Pixel {
    uint32_t x, y;
};
Pixel PixelOf(const Vec3& world) {
    return {(uint32_t)world.x, (uint32_t)((float)HEIGHT - world.y)};
}

// A box face: its centre and normal in the box's own space.
struct Face {
    Vec3 centre, normal;
};
constexpr float HALF_BOX = 8;
const Face s_boxFaces[6] = {
    {{0, 0, -HALF_BOX}, {0, 0, -1}}, {{0, 0, HALF_BOX}, {0, 0, 1}},  {{0, -HALF_BOX, 0}, {0, -1, 0}},
    {{HALF_BOX, 0, 0}, {1, 0, 0}},   {{0, HALF_BOX, 0}, {0, 1, 0}},  {{-HALF_BOX, 0, 0}, {-1, 0, 0}},
};
// Turned so that three faces show, none edge-on.
constexpr float BOX_ABOUT_X = -0.5f, BOX_ABOUT_Y = 0.7f;

class GrBuildPictureTest : public TestGrSceneFixture {
protected:
    GrBuildPictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        LoadPixelView(DEPTH);
    }
    // The model, placed by the world matrix of p.
    HGrModel Place(HGrModel model, const Placement& p) {
        Keep(model);
        LoadWorld(p);
        GrModelSetTransform(model, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        return model;
    }
    // The shape of a column of the shapes picture at the centre of a cell.
    HGrModel Shape(unsigned column, Vec3 centre, HGrMaterial material) {
        switch (column) {
        case 0:
            return Place(GrBuildDiscModel({0, 0, 0}, 12, 24, 1, material), {centre, 0, 0});
        case 1:
            // Turned over so the top cap and the side show.
            return Place(GrBuildCylinderModel({0, 0}, 8, {-7, 7}, 16, material), {centre, 2.2f, 0});
        case 2:
            return Place(GrBuildQuad({-12, -12, 12, 12}, 0, 1, material), {centre, 0, 0});
        default: {
            HGrGeoset box = GrBuildBox({-HALF_BOX, -HALF_BOX, -HALF_BOX}, {HALF_BOX, HALF_BOX, HALF_BOX});
            HGrModel model = GrModelCreate(1, &box, &material, nullptr, nullptr);
            HandleClose(box);
            return Place(model, {centre, BOX_ABOUT_X, BOX_ABOUT_Y});
        }
        }
    }
    // A frame of the models on the background, left for reading back.
    void Render(const std::vector<HGrModel>& models, uint32_t flags) {
        for (HGrModel model : models)
            GrModelSetFrustum(model);
        DrawModels(models, BACKGROUND, flags);
    }
    // The picture against its reference, then read back for the chosen pixels.
    std::vector<uint32_t> Shot(const std::string& name) {
        TestExpectDevicePicture(Reference(name), m_device, WIDTH, HEIGHT, CHANNEL_TOLERANCE, MAX_DIFFERING);
        return ReadBack();
    }
    static uint32_t At(const std::vector<uint32_t>& shot, Pixel p) { return shot[p.y * WIDTH + p.x]; }
    static Vec3 CellCentre(unsigned column, unsigned row) {
        return {CELL * ((float)column + 0.5f), (float)HEIGHT - CELL * ((float)row + 0.5f), MIDDLE};
    }
    // The world matrix the box of a cell is drawn with.
    static GrMatrix BoxWorld(Vec3 centre) {
        LoadWorld({centre, BOX_ABOUT_X, BOX_ABOUT_Y});
        GrMatrix m = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        return m;
    }
};

// The four shapes (columns: disc, cylinder, quad, box) in one colour of alpha 255, 254, 1
// and 0 (rows from the top): opaque, nearly opaque, nearly invisible, invisible. Every pixel
// of a convex shape is covered by one front face, so its colour is the decoded texel over the
// background.
TEST_F(GrBuildPictureTest, ShapesInOneColourOfEveryAlpha) {
    const uint32_t alphas[4] = {255, 254, 1, 0};
    std::vector<HGrModel> models;
    for (unsigned row = 0; row < 4; ++row) {
        HGrMaterial material = Keep(GrBuildColorMaterial(alphas[row] << 24 | 0xE08020));
        for (unsigned column = 0; column < 4; ++column)
            models.push_back(Shape(column, CellCentre(column, row), material));
    }
    Render(models, 0);
    std::vector<uint32_t> shot = Shot("ShapesOfEveryAlpha");
    for (unsigned row = 0; row < 4; ++row) {
        const uint32_t want = Over(Texel(alphas[row] << 24 | 0xE08020), BACKGROUND, alphas[row] != 255);
        for (unsigned column = 0; column < 4; ++column) {
            const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
            Vec3 centre = CellCentre(column, row);
            Vec3 inside = centre;
            if (column == 3)  // the middle of the face turned most towards the viewer
                inside = Apply(BoxWorld(centre), s_boxFaces[0].centre, 1);
            ExpectColor(At(shot, PixelOf(inside)), want, where);
            ExpectColor(At(shot, PixelOf({centre.x - CELL / 2 + 1, centre.y + CELL / 2 - 1, 0})), BACKGROUND,
                        where + " corner");
        }
    }
    GrDeviceEndFrame(m_device);
}

// Quads of sort orders 1 and 3 (opaque), the translucent default 11 and 16, queued with each
// render flag: 0 draws all but 16, 2 only 16, 4 only 1 to 3, 8 all but 1 to 3 (and 16).
TEST_F(GrBuildPictureTest, RenderFlagsChooseSortOrders) {
    struct Quad {
        uint32_t color;
        uint32_t sortOrder;
    };
    const Quad quads[4] = {{0xFFE02020, 1}, {0xFFE0E020, 3}, {0xFE20E020, GR_SORT_DEFAULT}, {0xFE2020E0, 16}};
    std::vector<HGrModel> models;
    for (unsigned i = 0; i < 4; ++i) {
        HGrTexture texture = GrBuildColorTexture(quads[i].color);
        const uint32_t op = quads[i].color >> 24 == 255 ? GR_TEXOP_LOAD : GR_TEXOP_BLEND, texFlags = 0;
        HGrMaterial material =
            Keep(GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, 0, quads[i].sortOrder));
        HandleClose(texture);
        models.push_back(Place(GrBuildQuad({-12, -40, 12, 40}, 0, 1, material), {CellCentre(i, 1), 0, 0}));
    }
    EXPECT_EQ(IGrModelGet(models[2])->m_submodel[0].m_sortOrder, 11u);
    struct Case {
        uint32_t flags;
        bool drawn[4];
    };
    const Case cases[] = {
        {0, {true, true, true, false}},
        {GR_RENDER_ONLY_SORT_16, {false, false, false, true}},
        {GR_RENDER_ONLY_SORTS_1_3, {true, true, false, false}},
        {GR_RENDER_SKIP_SORTS_1_3, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Render(models, c.flags);
        std::vector<uint32_t> shot = Shot("RenderFlags" + std::to_string(c.flags));
        for (unsigned i = 0; i < 4; ++i) {
            const uint32_t want = c.drawn[i] ? Over(Texel(quads[i].color), BACKGROUND, i >= 2) : BACKGROUND;
            ExpectColor(At(shot, PixelOf(CellCentre(i, 1))), want, "quad " + std::to_string(i));
        }
        GrDeviceEndFrame(m_device);
    }
}

// A white box lit by one directional light: each face that shows has the ambient part plus
// the light's colour by the cosine between the face's turned normal and the way to the light.
TEST_F(GrBuildPictureTest, BoxUnderOneDirectionalLight) {
    const uint8_t color[3] = {255, 230, 200}, ambient[3] = {40, 40, 60};
    HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, color, 1.0f));
    GrLightSetSecondaryColor(light, ambient, 1.0f);
    const float n = 1.0f / sqrtf(0.3f * 0.3f + 0.6f * 0.6f + 0.7416f * 0.7416f);
    const Vec3 direction = {0.3f * n, -0.6f * n, 0.7416f * n};  // travelling down, right and away
    GrLightSetDirection(light, direction, 0);

    HGrTexture texture = GrBuildColorTexture(0xFFFFFFFF);
    const uint32_t op = GR_TEXOP_LOAD, texFlags = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
    HGrMaterial lit = Keep(GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, 0, GR_SORT_DEFAULT));
    HandleClose(texture);
    const Vec3 centre = {WIDTH / 2.0f, HEIGHT / 2.0f, MIDDLE};
    HGrGeoset geoset = GrBuildBox({-40, -40, -40}, {40, 40, 40});
    HGrModel box = GrModelCreate(1, &geoset, &lit, nullptr, nullptr);
    HandleClose(geoset);
    Place(box, {centre, BOX_ABOUT_X, BOX_ABOUT_Y});
    Render({box}, 0);
    std::vector<uint32_t> shot = Shot("BoxLit");
    const GrMatrix world = BoxWorld(centre);
    unsigned shown = 0;
    for (const Face& face : s_boxFaces) {
        const Vec3 normal = Apply(world, face.normal, 0);
        if (normal.z >= 0)  // facing away from the viewer
            continue;
        ++shown;
        const Vec3 middle = Apply(world, {face.centre.x * 5, face.centre.y * 5, face.centre.z * 5}, 1);
        const float cosine = fmaxf(0, -(normal.x * direction.x + normal.y * direction.y + normal.z * direction.z));
        uint32_t want = 0xFF000000;
        for (unsigned c = 0; c < 3; ++c) {
            float v = ((float)ambient[c] + (float)color[c] * cosine) / 255.0f;
            want |= (uint32_t)lroundf(fminf(v, 1.0f) * 255.0f) << (16 - 8 * c);
        }
        ExpectColor(At(shot, PixelOf(middle)), want, "face of normal " + std::to_string(face.normal.x) + " " +
                                                         std::to_string(face.normal.y) + " " +
                                                         std::to_string(face.normal.z));
    }
    EXPECT_EQ(shown, 3u);
    ExpectColor(At(shot, {1, 1}), BACKGROUND, "corner");
    GrDeviceEndFrame(m_device);
}

}  // namespace
