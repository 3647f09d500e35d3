#include "Engine/Gr/Dx9/Dx9Decl.h"

#include "Engine/Gr/GrFvf.h"
#include "Tests/Support/TestDx9Context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FvfCase {
    uint32_t grFvf;
    uint32_t d3dFvf;
};

TEST(Dx9FvfFromGrFvf, ConvertsByTheTableInOrder) {
    const FvfCase cases[] = {
        {GR_FVF_POSITION, D3DFVF_XYZ},
        {0x103, 0x8106},  // position, group, one set
        {GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_DIFFUSE, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE},
        {GR_FVF_POSITION | GR_FVF_TANGENT | GR_FVF_BITANGENT, D3DFVF_XYZ | D3DFVF_TANGENT | D3DFVF_BITANGENT},
        {0x341, 0x40202},  // position, tangent frame, two sets
        {GR_FVF_POSITION | GR_FVF_TEXCOORDS(8), D3DFVF_XYZ | 0x800},
        // The set count comes from the highest set bit alone.
        {GR_FVF_POSITION | 0x8000, D3DFVF_XYZ | 0x800},
        // By the same rule bit 9 alone counts as two sets.
        {0x241, 0x40202},
        {0, 0},
    };
    for (const FvfCase& c : cases)
        EXPECT_EQ(Dx9FvfFromGrFvf(c.grFvf), c.d3dFvf) << std::hex << c.grFvf;
}

TEST(Dx9FvfFromGrFvfDeathTest, StopsOnInconsistentWords) {
    EXPECT_DEATH(Dx9FvfFromGrFvf(0x245), "!\\(grfvf & \\(GR_FVF_NORMAL \\| GR_FVF_TANGENT \\| GR_FVF_BITANGENT\\)\\)");
    EXPECT_DEATH(Dx9FvfFromGrFvf(GR_FVF_TANGENT_FRAME | GR_FVF_BITANGENT | GR_FVF_POSITION), "grfvf");
    EXPECT_DEATH(Dx9FvfFromGrFvf(GR_FVF_GROUP), "currFlag");
    EXPECT_DEATH(Dx9FvfFromGrFvf(GR_FVF_POSITION | 0x80), "currFlag");
}

class Dx9DeclTest : public Dx9TestContext {
protected:
    void TearDown() override {
        Dx9VertexDeclCacheDestroy(&m_context);
        Dx9TestContext::TearDown();
    }
    const D3d9StandInDeviceState& State() const { return m_standIn->DeviceState(0); }
};

TEST_F(Dx9DeclTest, StandardWordsGoThroughSetFvf) {
    Dx9SetVertexFormat(&m_context, Dx9FvfFromGrFvf(0x103));
    EXPECT_EQ(State().fvf, 0x8106u);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexDeclaration"), 0u);
    EXPECT_EQ(m_context.vertexDeclCache, nullptr);
}

TEST_F(Dx9DeclTest, TangentFrameWithTwoSetsIsDeclared) {
    uint32_t fvf = Dx9FvfFromGrFvf(0x341);
    Dx9SetVertexFormat(&m_context, fvf);
    ASSERT_NE(State().declaration, nullptr);
    const std::vector<D3DVERTEXELEMENT9>& e = m_standIn->DeclarationElements(State().declaration);
    struct Expected {
        uint16_t offset;
        uint8_t type, usage, usageIndex;
    };
    const Expected expected[] = {
        {0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},   {12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_NORMAL, 0},
        {16, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TANGENT, 0}, {20, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BINORMAL, 0},
        {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},  {32, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
    };
    // The stand-in keeps the elements before the end marker.
    ASSERT_EQ(e.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(e[i].Stream, 0) << i;
        EXPECT_EQ(e[i].Offset, expected[i].offset) << i;
        EXPECT_EQ(e[i].Type, expected[i].type) << i;
        EXPECT_EQ(e[i].Method, D3DDECLMETHOD_DEFAULT) << i;
        EXPECT_EQ(e[i].Usage, expected[i].usage) << i;
        EXPECT_EQ(e[i].UsageIndex, expected[i].usageIndex) << i;
    }
    // 40 bytes a vertex, as the engine lays the word out.
    EXPECT_EQ(e[5].Offset + 8u, GrFvfGetVertexSize(0x341));
    EXPECT_EQ(GrFvfGetVertexSize(0x341), 40u);
}

TEST_F(Dx9DeclTest, FullDeclarationMatchesTheEngineLayout) {
    const uint32_t grFvf = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT |
                           GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(3);
    Dx9SetVertexFormat(&m_context, Dx9FvfFromGrFvf(grFvf));
    const std::vector<D3DVERTEXELEMENT9>& e = m_standIn->DeclarationElements(State().declaration);
    // Element by element in the engine's order: a colour with tangents must not shift them.
    const uint32_t elements[] = {GR_FVF_POSITION,  GR_FVF_GROUP, GR_FVF_NORMAL, GR_FVF_DIFFUSE, GR_FVF_TANGENT,
                                 GR_FVF_BITANGENT, 0x100,        0x200,         0x400};
    ASSERT_EQ(e.size(), std::size(elements));
    for (size_t i = 0; i < std::size(elements); ++i)
        EXPECT_EQ(e[i].Offset, GrFvfGetElementOffset(grFvf, elements[i])) << i;
    EXPECT_EQ(e[1].Usage, D3DDECLUSAGE_BLENDINDICES);
    EXPECT_EQ(e[3].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(e[5].Usage, D3DDECLUSAGE_BINORMAL);
    EXPECT_EQ(e[8].UsageIndex, 2);
}

TEST_F(Dx9DeclTest, OneDeclarationPerWordUntilTheCacheGoes) {
    const uint32_t words[] = {Dx9FvfFromGrFvf(0x341), Dx9FvfFromGrFvf(0x131), Dx9FvfFromGrFvf(0x141)};
    std::vector<IDirect3DVertexDeclaration9*> made;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(words); ++i) {
            Dx9SetVertexFormat(&m_context, words[i]);
            if (round == 0)
                made.push_back(State().declaration);
            else
                EXPECT_EQ(State().declaration, made[i]);
        }
    }
    EXPECT_EQ(m_standIn->CallCount("CreateVertexDeclaration"), 3u);
    EXPECT_EQ(m_standIn->CallCount("SetVertexDeclaration"), 9u);
    Dx9VertexDeclCacheDestroy(&m_context);
    EXPECT_EQ(m_context.vertexDeclCache, nullptr);
    for (const std::string& name : m_standIn->LiveObjects())
        EXPECT_EQ(name.find("decl"), std::string::npos) << name;
    Dx9SetVertexFormat(&m_context, words[0]);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexDeclaration"), 4u);
}

TEST_F(Dx9DeclTest, FailedCreationSetsAndCachesNothing) {
    uint32_t before = Dx9FvfFromGrFvf(0x131);
    Dx9SetVertexFormat(&m_context, before);
    IDirect3DVertexDeclaration9* previous = State().declaration;
    m_standIn->Fail("CreateVertexDeclaration", 1, E_OUTOFMEMORY);
    uint32_t word = Dx9FvfFromGrFvf(0x341);
    Dx9SetVertexFormat(&m_context, word);
    EXPECT_EQ(State().declaration, previous);
    Dx9SetVertexFormat(&m_context, word);
    EXPECT_NE(State().declaration, previous);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexDeclaration"), 3u);
}

TEST_F(Dx9DeclTest, SetFvfFailureIsFatal) {
    m_standIn->Fail("SetFVF", 1, D3DERR_INVALIDCALL);
    EXPECT_DEATH(Dx9SetVertexFormat(&m_context, D3DFVF_XYZ), "FAILED");
}

TEST_F(Dx9DeclTest, TangentFrameWithNormalStops) {
    EXPECT_DEATH(Dx9SetVertexFormat(&m_context, D3DFVF_XYZ | D3DFVF_TANGENT_FRAME | D3DFVF_NORMAL),
                 "D3DFVF_TANGENT_FRAME");
}

}  // namespace
