#include "Base/Os/Linux/Exe/ErrDump/ErrBuffer.h"

#include "Tests/Support/TestSupport.h"

#include <string>

class ErrBufferTest : public ::testing::Test {
protected:
    void SetUp() override { m_buffer = ErrBufferCreate(); ASSERT_NE(m_buffer, nullptr); }
    void TearDown() override { ErrBufferDestroy(m_buffer); }
    std::string Text() const { return std::string(m_buffer->text, m_buffer->used); }
    ErrBuffer* m_buffer = nullptr;
};

TEST_F(ErrBufferTest, BareLineFeedsBecomeSpacesSoLinesEndInCrLf) {
    ErrBufferSection(m_buffer, "Error Logs");
    ErrBufferPrintf(m_buffer, "(%u) %S\r\n", 2u, u"first\nsecond\r\nthird");
    ErrBufferAppend(m_buffer, "\n", 1);
    // A carriage return that ends one piece keeps the line feed that starts the next.
    ErrBufferAppend(m_buffer, "tail\r", 5);
    ErrBufferAppend(m_buffer, "\nnext", 5);
    EXPECT_EQ(Text(), "*--> Error Logs <--*\r\n(2) first second\r\nthird\r\n tail\r\nnext");
}

TEST_F(ErrBufferTest, AReportLongerThanTheTextAreaIsCutThere) {
    std::string line(1000, 'x');
    line += "\r\n";
    for (unsigned i = 0; i < ERR_TEXT_BYTES / line.size() + 2; ++i)
        ErrBufferAppend(m_buffer, line.data(), (unsigned)line.size());
    ErrBufferPrintf(m_buffer, "%s", "never seen");
    EXPECT_EQ(m_buffer->used, ERR_TEXT_BYTES);
    EXPECT_EQ(m_buffer->text[ERR_TEXT_BYTES], 0);
    EXPECT_EQ(Text().find("never"), std::string::npos);

    ErrBufferClear(m_buffer);
    EXPECT_EQ(m_buffer->used, 0u);
    ErrBufferPrintf(m_buffer, "%p", (void*)0x1234);
    EXPECT_EQ(Text(), "0000000000001234");
}
