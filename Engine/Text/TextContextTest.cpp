#include "Engine/Text/TextContext.h"

#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestSupport.h"

#include <set>

namespace {

class TextContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

}  // namespace

TEST_F(TextContextTest, EachContextHasItsOwnZeroedTextContext) {
    TextContext* text = TextContextGet();
    EXPECT_EQ(text, m_context->slots[PROP_SLOT_TEXT]);
    EXPECT_EQ(text->m_usedCount, 0u);
    EXPECT_EQ(text->m_freeCount, 0u);
    EXPECT_EQ(text->parserDebugDataStart, nullptr);
    EXPECT_EQ(text->securityBits, nullptr);
    EXPECT_EQ(text->strCount, 0u);
    EXPECT_EQ(text->language, 0u);
    EXPECT_EQ(text->playerSex, 0u);
    EXPECT_EQ(text->m_cache.m_stringsPerFile, 0u);
    EXPECT_EQ(text->m_cache.m_entryHash.Head(), nullptr);
    EXPECT_EQ(text->m_cache.m_loader, TextFileLoaderGetDefault());
    EXPECT_EQ(text->m_fixup.m_spanArray.Count(), 0u);

    PropContext* other = PropContextCreate(0);
    EXPECT_NE(other->slots[PROP_SLOT_TEXT], nullptr);
    EXPECT_NE(other->slots[PROP_SLOT_TEXT], text);
    PropContextDestroy(other);
}

TEST_F(TextContextTest, ScratchBuffersAreHandedOutOncePerFrameAndReused) {
    TArray<char16_t>* first = TextGetScratchBuffer();
    TArray<char16_t>* second = TextGetScratchBuffer();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GrowthStep(), TEXT_BUFFER_GROWTH_STEP);
    first->Add(u'x');

    TextFreeScratchBuffers();
    TextContext* text = TextContextGet();
    EXPECT_EQ(text->m_usedCount, 0u);
    EXPECT_EQ(text->m_freeCount, 2u);
    // The freed buffers come back first, with their old contents.
    std::set<TArray<char16_t>*> reused = {TextGetScratchBuffer(), TextGetScratchBuffer()};
    EXPECT_EQ(reused, (std::set<TArray<char16_t>*>{first, second}));
    EXPECT_EQ(first->Count(), 1u);
    EXPECT_EQ(text->m_freeCount, 0u);
    EXPECT_EQ(text->m_usedCount, 2u);
}

TEST_F(TextContextTest, AFrameOfTwentyBuffersLeavesSixteenFree) {
    std::set<TArray<char16_t>*> buffers;
    for (int i = 0; i < 20; ++i)
        buffers.insert(TextGetScratchBuffer());
    EXPECT_EQ(buffers.size(), 20u);
    TextFreeScratchBuffers();
    TextContext* text = TextContextGet();
    EXPECT_EQ(text->m_freeCount, TEXT_SCRATCH_FREE_MAX);
    EXPECT_EQ(text->m_usedCount, 0u);
    // The last sixteen handed out are the ones kept.
    for (unsigned i = 0; i < TEXT_SCRATCH_FREE_MAX; ++i)
        EXPECT_EQ(buffers.count(TextGetScratchBuffer()), 1u);
}

TEST_F(TextContextTest, SecurityBitsReplaceTheArrayForTheSameCount) {
    static const uint32_t s_first[1] = {1};
    static const uint32_t s_second[1] = {2};
    TextSetSecurityBits(32, s_first);
    TextSetSecurityBits(32, s_second);
    EXPECT_EQ(TextContextGet()->securityBits, s_second);
    EXPECT_EQ(TextContextGet()->strCount, 32u);
    EXPECT_ASSERT(TextSetSecurityBits(64, s_first), "context->strCount == strCount");
}

TEST(TextContextDeathTest, AThreadWithoutAContextHasNoTextContext) {
    PropContextSet(nullptr);
    EXPECT_ASSERT(TextContextGet(), "context");
}
