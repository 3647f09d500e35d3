#pragma once
// The store's world for its tests: the dialog fixture's frames and texts on the test thread,
// the network client started against the authentication stand-in on loopback (its requests
// reach the stand-in, its results are collected by the application context), a "Game" frame
// to host the store, and the replies handed to the frames as the root hands posted events on.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Client/Ui/Store/StoreFrame.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Tests/Support/TestFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Tests/Support/GcStandIn.h"

#include <string.h>
#include <vector>

class StoreFixture : public ::testing::Test, protected TestFrameTexts {
protected:
    void SetUp() override {
        // Made first: the application context is created under the default property context.
        m_app = &TestAppContext::Get();
        // The frames share the application context's property context, as in the game: the
        // network client reads that context's clock.
        m_app->Run([&] { TestFrameTexts::m_context = PropContextGet(); });
        Home();
        m_log = LogQueueCreate(0);
        IFrameCreateRoot();
        LoadTextsOnce();
        for (TestFrameClassSpec& spec : s_testFrameClasses)
            spec = TestFrameClassSpec();
        s_testFrameCalls.clear();
        m_parent = FrameCreate(0, 0, 2, TestFrameProc<0>, 0, u"Game");
        m_app->Events().clear();
        NetAddr addr = m_auth.Address();
        char16_t text[32];
        AddrToString(&addr, text, 32, ADDR_FORMAT_HOST_PORT);
        ASSERT_TRUE(NetGameClientSetAuthServer(text));
        NetGameClientOptions options;
        bool initialised = false;
        // The preferences as the game has them (dialog chrome reads its keys there).
        m_app->Run([&] { PrefInit(); initialised = NetGameClientInit(options); });
        Home();
        m_started = true;
        ASSERT_TRUE(initialised);
        ASSERT_TRUE(m_auth.Greet(0, 0x1234));
        GcTestEvent ready;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_READY, &ready));
        Home();
    }
    void TearDown() override {
        Home();
        if (m_store && FrameIsValid(m_store))
            FrameDestroy(m_store);
        if (m_started)
            m_app->Run([] { NetGameClientShutdown(); });
        m_app->Run([] {
            if (PrefIsInitialized())
                PrefShutdown();
        });
        m_app->Events().clear();
        Home();
        IFrameDestroyRoot();
        IFrameReleaseIds();
        s_testFrameCalls.clear();
        PropContextSet(nullptr);
        LogQueueDestroy(m_log);
        ParamReset();
    }

    // The application context keeps its texts for the process: one absent file of 16
    // strings, so decodes stay pending.
    static void LoadTextsOnce() {
        static CTestTextFileLoader s_loader;
        static std::u16string s_path;
        static bool s_loaded;
        if (s_loaded)
            return;
        s_loaded = true;
        TextSetDownloadFunc([](uint32_t) {}, STRINGS_PER_FILE);
        TextSetFileLoader(&s_loader);
        s_path = TestArchivePath(1000);
        const char16_t* paths[] = {s_path.c_str()};
        TextSetLanguageFiles(0, 1, paths);
        CTestTextFileWriter writer;
        for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id)
            writer.AddUtf16(u"text " + std::u16string(1, (char16_t)(u'A' + id)));
        s_loader.AddFile(s_path, writer.Bytes()).present = false;
        TextSetLanguage(0);
    }

    // The frames' context back on the test thread after a pump ran the application's.
    void Home() { PropContextSet(TestFrameTexts::m_context); }

    uint32_t OpenStore(uint32_t promotionFlags = 0, uint32_t showPromotion = 0) {
        StoreCreateParam param = {0, promotionFlags, showPromotion};
        m_store = StoreFrameCreate(m_parent, param);
        return m_store;
    }

    // The next request of the id at the stand-in: its transaction.
    uint32_t ExpectRequest(unsigned id) {
        MsgStandInRecord request;
        bool came = m_auth.Expect(0, id, &request);
        Home();
        EXPECT_TRUE(came) << id;
        return came ? GcTestRecordU32(request, 4) : 0;
    }
    // Whether a request of the id reaches the stand-in within ms.
    bool RequestArrives(unsigned id, int ms = 300) {
        bool seen = false;
        m_app->PumpUntil(
            [&] {
                MsgStandInRecord record;
                while (m_auth.Server().WaitRecord(0, &record, 0))
                    if (record.id == id)
                        seen = true;
                return seen;
            },
            ms);
        Home();
        return seen;
    }

    // The collected result of the id, handed to the frames.
    bool Deliver(unsigned eventId) {
        GcTestEvent event;
        bool came = m_app->WaitEvent(eventId, &event);
        Home();
        EXPECT_TRUE(came) << eventId;
        if (came)
            Post(eventId, event.bytes.data(), (uint32_t)event.bytes.size());
        return came;
    }
    void Post(unsigned eventId, const void* data, uint32_t bytes) {
        FramePostedMsg msg = {eventId, 0, bytes, data};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
    }

    void AnswerInit(uint32_t error) {
        uint32_t trans = ExpectRequest(GC_AUTH_CS_SHOP_INIT);
        m_auth.SendFields(0, {GC_AUTH_SC_RESULT, trans, error});
        Deliver(GC_EVENT_SHOP_INIT);
    }
    // Products with their prices in every currency (price x (currency + 1)).
    void AnswerCatalog(const std::vector<std::pair<uint32_t, float>>& items, uint32_t currency = 1) {
        AnswerCatalogOf(ExpectRequest(GC_AUTH_CS_SHOP_CATALOG), items, currency);
    }
    void AnswerCatalogOf(uint32_t trans, const std::vector<std::pair<uint32_t, float>>& items, uint32_t currency = 1) {
        for (const auto& item : items) {
            float prices[4] = {item.second, 2 * item.second, 3 * item.second, 4 * item.second};
            m_auth.SendFields(0, {GC_AUTH_SC_SHOP_ITEM, trans, item.first, (MsgWord)prices});
        }
        m_auth.SendFields(0, {GC_AUTH_SC_SHOP_CATALOG, trans, currency, 0});
        Deliver(GC_EVENT_SHOP_CATALOG);
    }
    // Opened and priced: the start page.
    void OpenPriced(uint32_t promotionFlags = 0, uint32_t showPromotion = 0) {
        OpenStore(promotionFlags, showPromotion);
        AnswerInit(0);
        AnswerCatalog({{3, 4.99f}, {2, 9.99f}});
    }

    // The store destroyed: it ends the session, which the stand-in answers so that the next
    // session's requests are not held behind it.
    void CloseStore() {
        FrameDestroy(m_store);
        m_store = 0;
        uint32_t trans = ExpectRequest(GC_AUTH_CS_SHOP_END);
        m_auth.SendFields(0, {GC_AUTH_SC_RESULT, trans, 0});
        GcTestEvent end;
        m_app->WaitEvent(GC_EVENT_SHOP_END, &end);
        Home();
        m_app->Events().clear();
        s_testFrameCalls.clear();
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(m_store, code); }
    uint32_t State() const { return IStoreFrameGetState(m_store); }
    StoreShopCart* Cart() const { return IStoreFrameGetCart(m_store); }
    // A child tells the store.
    void Tell(uint32_t code, uint32_t notify, uintptr_t data = 0) {
        uint32_t child = Child(code);
        ASSERT_NE(child, 0u) << code;
        FrameNotify(child, notify, data, 0);
    }
    bool Closed() {
        for (uint32_t code : ParentNotifies())
            if (code == FRAME_NOTIFY_EX)
                return true;
        return false;
    }

    std::vector<uint32_t> ParentNotifies() {
        std::vector<uint32_t> codes;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 0 && call.msgId == FRAME_MSG_CHILD_NOTIFY && call.notifyCode >= FRAME_NOTIFY_EX)
                codes.push_back(call.notifyCode);
        return codes;
    }

    uint32_t m_parent = 0;
    TestAppContext* m_app = nullptr;
    GcAuthStandIn m_auth;
    bool m_started = false;
    uint32_t m_store = 0;
};
