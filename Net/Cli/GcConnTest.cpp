// The links' events in the application context's queue: text messages as long as their texts,
// and a server that floods the client disconnected once its queued events pass the bound,
// with the queue's memory held near it.

#include "Net/Cli/GcConn.h"

#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcClientFixture.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/GcStandIn.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>
#include <string.h>
#include <string>
#include <thread>

namespace {

class GcConnTest : public GcClientFixture {
protected:
    void Start(GcAuthStandIn& auth) {
        NetGameClientOptions options;
        ASSERT_TRUE(StartClient(auth, options));
        ASSERT_TRUE(auth.Greet(0, 0x1234, 5));
        GcTestEvent ready;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_READY, &ready));
    }
};

// The texts of GC_EVENT_AUTH_MESSAGE, back to back after the two words.
struct TextMessage {
    uint32_t code = 0, word = 0;
    std::u16string first, second;
    size_t bytes = 0;
};

TextMessage ReadTextMessage(const GcTestEvent& event) {
    TextMessage message;
    message.code = event.U32(0);
    message.word = event.U32(4);
    message.bytes = event.bytes.size();
    size_t at = 8;
    for (std::u16string* text : {&message.first, &message.second}) {
        while (at + 2 <= event.bytes.size()) {
            char16_t ch = (char16_t)(event.bytes[at] | event.bytes[at + 1] << 8);
            at += 2;
            if (!ch)
                break;
            text->push_back(ch);
        }
    }
    return message;
}

// Both links' text messages reach the application as long as their texts, not as the
// largest texts could be; the code of an ended message list comes with two empty texts.
TEST_F(GcConnTest, TextMessagesAreAsLongAsTheirTexts) {
    GcAuthStandIn auth;
    Start(auth);
    auth.SendFields(0, {GC_AUTH_SC_AUTH_MESSAGE, 7, 8, (MsgWord)u"Hello", (MsgWord)u""});
    auth.SendFields(0, {GC_AUTH_SC_MESSAGES_END, 31});
    GcTestEvent event;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_MESSAGE, &event));
    TextMessage message = ReadTextMessage(event);
    EXPECT_EQ(message.bytes, 8u + 2 * 6 + 2);
    EXPECT_EQ(message.code, 7u);
    EXPECT_EQ(message.word, 8u);
    EXPECT_EQ(message.first, u"Hello");
    EXPECT_EQ(message.second, u"");
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_MESSAGE, &event));
    message = ReadTextMessage(event);
    EXPECT_EQ(message.bytes, 8u + 2 + 2);
    EXPECT_EQ(message.code, 31u);

    // The game link's message 14, through its handler as the message connection calls it:
    // fields of 256 characters, the second one full and unterminated in the record.
    unsigned count = 0;
    const MsgRecvDef* table = GcGameGetRecvTable(&count);
    const MsgRecvDef* text = nullptr;
    for (unsigned i = 0; i < count; ++i)
        if (table[i].fields[0] == GC_GAME_SC_TEXT)
            text = &table[i];
    ASSERT_NE(text, nullptr);
    std::vector<uint8_t> record(12 + 2 * 2 * 256);
    uint32_t words[3] = {GC_GAME_SC_TEXT, 3, 4};
    memcpy(record.data(), words, sizeof(words));
    memcpy(record.data() + 12, u"Hi", 6);
    std::fill(record.begin() + 12 + 512, record.end(), 'x');
    m_app->Run([&] { EXPECT_EQ(text->dispatch(record.data(), nullptr), 1); });
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_MESSAGE, &event));
    message = ReadTextMessage(event);
    EXPECT_EQ(message.code, 3u);
    EXPECT_EQ(message.word, 4u);
    EXPECT_EQ(message.first, u"Hi");
    EXPECT_EQ(message.second, std::u16string(255, u'\x7878'));
    EXPECT_EQ(message.bytes, 8u + 2 * 3 + 2 * 256);
}

// A server floods the client with the smallest text messages, all of them arriving before the
// client next pumps: past the bound in its raw reads alone, or below it until the messages it
// carries are posted. Either way the link is closed with one logged reason once its queued
// events pass the bound, and the queue's blocks never hold more than a few times the bound
// (the flood, unchecked, would make them hold over a hundred times its own size).
TEST_F(GcConnTest, FloodingServerIsDisconnectedAtTheBound) {
    const double floods[] = {1.25, 0.6};  // of the bound
    for (double share : floods) {
        SCOPED_TRACE(share);
        TestLogLines log;
        GcAuthStandIn auth;
        Start(auth);
        // Message 13 with two empty texts: 14 bytes on the wire.
        std::vector<uint8_t> record(12 + 2 * 2 * GC_TEXT_CHARS);
        uint32_t words[3] = {GC_AUTH_SC_AUTH_MESSAGE, 1, 2};
        memcpy(record.data(), words, sizeof(words));
        unsigned count = (unsigned)(share * GC_LINK_QUEUED_MAX_BYTES / 14) + 1;
        size_t flood = auth.Server().Flood(0, record.data(), (unsigned)record.size(), count);
        ASSERT_GE(flood, (size_t)(share * GC_LINK_QUEUED_MAX_BYTES));

        // Not pumping: the reads gather in the queue until they are all there or the link
        // has been closed for them.
        auto queue = [&] {
            EventQueueBytes bytes;
            EventContextGetQueueBytes(m_app->m_context, &bytes);
            return bytes;
        };
        while (!auth.Server().WaitClosed(0, 0) && queue().pending < flood)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        size_t limit = 3 * (size_t)GC_LINK_QUEUED_MAX_BYTES;
        EXPECT_TRUE(m_app->PumpUntil([&] { return queue().peakBlocks > limit || auth.Server().WaitClosed(0, 0); }));
        EXPECT_TRUE(auth.Server().WaitClosed(0, 0));
        // What is left in the queue is taken.
        m_app->PumpUntil([&] { return queue().peakBlocks > limit || queue().pending == 0; });
        EXPECT_LE(queue().peakBlocks, limit);
        std::vector<std::string> errors = log.ReadErrors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(),
                             "Auth server link closed: its queued events passed " +
                                 std::to_string(GC_LINK_QUEUED_MAX_BYTES) + " bytes"),
                  1);
        StopClient();
    }
}

// A link is open from its connect until the socket layer reports its end, whichever side
// ended it, and this is known without the application context running (the quit asks while
// it waits for the game server to close); a protocol with no link is not open.
TEST_F(GcConnTest, ALinkIsOpenUntilTheSocketLayerReportsItsEnd) {
    for (bool serverEnds : {true, false}) {
        SCOPED_TRACE(serverEnds ? "the server ends it" : "the client ends it");
        GcAuthStandIn auth;
        Start(auth);
        EXPECT_TRUE(GcConnIsOpen(GC_PROTOCOL_AUTH));
        EXPECT_FALSE(GcConnIsOpen(GC_PROTOCOL_GAME));
        if (serverEnds)
            auth.Server().Close(0);
        else
            GcConnClose(GC_PROTOCOL_AUTH);
        ASSERT_TRUE(auth.Server().WaitClosed(0));
        bool ended = false;
        for (int i = 0; i < 2000 && !ended; ++i) {
            ended = !GcConnIsOpen(GC_PROTOCOL_AUTH);
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(ended);
        StopClient();
    }
}

}  // namespace
