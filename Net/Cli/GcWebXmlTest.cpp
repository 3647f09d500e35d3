// The web gate's XML reading over exact-size buffers: a scan that reads past the bytes it
// was given shows up under the address sanitizer.

#include "Net/Cli/GcWebXml.h"

#include "Tests/Support/TestSupport.h"

#include <memory>
#include <string>

namespace {

// The text in a heap block of exactly its size, without a terminator.
struct ExactBytes {
    explicit ExactBytes(const std::string& text) : bytes(text.size()), data(new char[text.size() ? text.size() : 1]) {
        memcpy(data.get(), text.data(), text.size());
    }
    size_t bytes;
    std::unique_ptr<char[]> data;
};

std::string Text(const GcXmlSpan& span) {
    return std::string(span.begin, span.end);
}

TEST(GcWebXml, ReplyValues) {
    struct Case {
        const char* name;
        const char* xml;
        bool isReply;
        bool found[2];
        const char* values[2];  // Session, Token
    };
    const Case cases[] = {
        {"plain", "<Reply><Session>abc</Session><Token>t1</Token></Reply>", true, {true, true}, {"abc", "t1"}},
        {"whitespace and case", " \r\n\t<rEPLY>\n\t<Session>s</Session>\n</rEPLY>", true, {true, false}, {"s", ""}},
        {"later duplicate wins", "<Reply><Token>a</Token><Token>b</Token></Reply>", true, {false, true}, {"", "b"}},
        {"empty element", "<Reply><Session/><Token >x</Token></Reply>", true, {true, true}, {"", "x"}},
        {"names are exact", "<Reply><session>a</session><TokenX>b</TokenX></Reply>", true, {false, false}, {"", ""}},
        {"nested same name", "<Reply><Reply><Token>in</Token></Reply><Session>out</Session></Reply>", true,
         {true, false}, {"out", ""}},
        {"nested child of the same name", "<Reply><Session><Session>x</Session></Session></Reply>", true,
         {true, false}, {"<Session>x</Session>", ""}},
        {"stops at text between children", "<Reply><Session>a</Session>junk<Token>b</Token></Reply>", true,
         {true, false}, {"a", ""}},
        {"another first element", "<Error code=\"1\"/>", false, {false, false}, {"", ""}},
        {"text first", "Reply<Reply></Reply>", false, {false, false}, {"", ""}},
        {"unclosed reply", "<Reply><Session>abc</Session>", false, {false, false}, {"", ""}},
        {"unclosed child", "<Reply><Session>abc</Reply>", true, {false, false}, {"", ""}},
        {"cut inside a tag", "<Reply><Session>abc</Session></Reply", false, {false, false}, {"", ""}},
        {"empty", "", false, {false, false}, {"", ""}},
        {"only a bracket", "<", false, {false, false}, {"", ""}},
    };
    const char* names[] = {"Session", "Token"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExactBytes in(c.xml);
        GcXmlSpan values[2];
        bool found[2];
        EXPECT_EQ(GcXmlReadReply(in.data.get(), in.bytes, names, 2, values, found), c.isReply);
        for (unsigned i = 0; i < 2; ++i) {
            EXPECT_EQ(found[i], c.found[i]) << names[i];
            EXPECT_EQ(Text(values[i]), c.values[i]) << names[i];
        }
    }
}

TEST(GcWebXml, AttributesAndNumbers) {
    ExactBytes in("<Error code=\"12\" server=3 module=\"0x1F\" line=\"-7\" bad=\"12a\" octal=017 neg=\"-1\"/>");
    GcXmlElement element;
    ASSERT_TRUE(GcXmlFirstElement(in.data.get(), in.bytes, &element));
    EXPECT_TRUE(element.name.EqualsI("error"));
    EXPECT_EQ(element.content.Bytes(), 0u);
    struct Case {
        const char* name;
        int64_t min, max;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"code", INT16_MIN, INT16_MAX, true, 12},  {"server", 0, UINT16_MAX, true, 3},
        {"module", 0, UINT16_MAX, true, 31},       {"line", INT16_MIN, INT16_MAX, true, -7},
        {"bad", INT16_MIN, INT16_MAX, false, 0},   {"octal", 0, UINT16_MAX, true, 15},
        {"neg", 0, UINT16_MAX, false, 0},          {"missing", 0, UINT16_MAX, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcXmlSpan value;
        int64_t number = 0;
        bool ok = GcXmlGetAttribute(element.attributes, c.name, &value) &&
                  GcXmlParseNumber(value, c.min, c.max, &number);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(number, c.value);
        }
    }
    ExactBytes open("<Error code=\"12 server=3/>");
    ASSERT_TRUE(GcXmlFirstElement(open.data.get(), open.bytes, &element));
    GcXmlSpan value;
    EXPECT_FALSE(GcXmlGetAttribute(element.attributes, "server", &value)) << "an unclosed quote runs to the end";
    EXPECT_FALSE(GcXmlParseNumber(GcXmlSpan{}, 0, 10, nullptr));
}

// Every cut of a well-formed reply reads within its bytes.
TEST(GcWebXml, EveryPrefixStaysInBounds) {
    const std::string xml = "<Reply><Row><Alias>a</Alias></Row><Error code=\"1\" line=2/><Token>x</Token></Reply>";
    const char* names[] = {"Row", "Token"};
    for (size_t cut = 0; cut <= xml.size(); ++cut) {
        ExactBytes in(xml.substr(0, cut));
        GcXmlSpan values[2];
        bool found[2];
        bool whole = GcXmlReadReply(in.data.get(), in.bytes, names, 2, values, found);
        EXPECT_EQ(whole, cut == xml.size()) << cut;
    }
}

}  // namespace
