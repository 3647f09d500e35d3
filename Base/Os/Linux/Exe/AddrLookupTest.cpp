#include "Base/Os/Linux/Exe/AddrLookup.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netdb.h>
#include <pthread.h>
#include <string.h>
#include <string>
#include <vector>

// What the lookup procedure saw, one entry per call.
struct LookupAnswer {
    uintptr_t param;
    std::u16string name;
    std::vector<NetAddr> addrs;
    std::string thread;
};

static std::mutex s_lock;
static std::condition_variable s_changed;
static std::vector<LookupAnswer> s_answers;
// While set, the procedure holds the lookup thread until the test lets it go.
static bool s_holdFirst;
static bool s_held;

static void RecordAnswer(uintptr_t param, const char16_t* name, unsigned count, const NetAddr* addrs) {
    char thread[16] = {};
    pthread_getname_np(pthread_self(), thread, sizeof(thread));
    std::unique_lock<std::mutex> lock(s_lock);
    s_answers.push_back({param, name, std::vector<NetAddr>(addrs, addrs + count), thread});
    s_changed.notify_all();
    if (s_holdFirst) {
        s_held = true;
        s_changed.notify_all();
        s_changed.wait(lock, [] { return !s_holdFirst; });
    }
}

static void OtherProc(uintptr_t param, const char16_t* name, unsigned count, const NetAddr* addrs) {
    RecordAnswer(param + 1000, name, count, addrs);
}

static bool WaitAnswers(size_t count) {
    std::unique_lock<std::mutex> lock(s_lock);
    return s_changed.wait_for(lock, std::chrono::seconds(20), [&] { return s_answers.size() >= count; });
}

static const LookupAnswer* AnswerFor(uintptr_t param) {
    for (const LookupAnswer& answer : s_answers)
        if (answer.param == param)
            return &answer;
    return nullptr;
}

// A minimal system (a bare chroot, say) may have no hosts file: then nothing resolves
// "localhost", and tests that need an answer for it have nothing to compare with.
static bool SystemResolvesLocalhost() {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &result))
        return false;
    freeaddrinfo(result);
    return true;
}

#define SKIP_WITHOUT_LOCALHOST()            \
    if (!SystemResolvesLocalhost())         \
    GTEST_SKIP() << "this system does not resolve localhost"

class AddrLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_answers.clear();
        s_holdFirst = false;
        s_held = false;
    }
};

TEST_F(AddrLookupTest, LocalhostAnswersLoopbackWithThePort) {
    SKIP_WITHOUT_LOCALHOST();
    uint32_t first = 0, second = 0;
    uint32_t pending = IoPerfCounterGet(IOPERF_LOOKUPS_PENDING);
    uint32_t started = IoPerfCounterGet(IOPERF_LOOKUPS_STARTED);
    AddrLookupName(&first, RecordAnswer, u"localhost", 80, 1);
    AddrLookupName(&second, RecordAnswer, u"localhost:8080", 80, 2);
    EXPECT_EQ(first & 1, 1u);
    EXPECT_EQ(second, first + 2);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_LOOKUPS_STARTED), started + 2);
    ASSERT_TRUE(WaitAnswers(2));

    struct Case {
        uintptr_t param;
        const char16_t* name;
        unsigned port;
    };
    const Case cases[] = {{1, u"localhost", 80}, {2, u"localhost:8080", 8080}};
    for (const Case& c : cases) {
        const LookupAnswer* answer = AnswerFor(c.param);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->name, c.name);
        EXPECT_EQ(answer->thread, "ExeLookup");
        ASSERT_GE(answer->addrs.size(), 1u);
        for (const NetAddr& addr : answer->addrs) {
            EXPECT_EQ(addr.family, NET_ADDR_FAMILY_IPV4);
            EXPECT_EQ(((const uint8_t*)&addr.addr)[0], 127);
            EXPECT_EQ(AddrGetPort(&addr), c.port);
        }
    }
    // The counter drops after the procedure returned.
    for (int i = 0; i < 2000 && IoPerfCounterGet(IOPERF_LOOKUPS_PENDING) != pending; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(IoPerfCounterGet(IOPERF_LOOKUPS_PENDING), pending);
}

TEST_F(AddrLookupTest, UnknownAndUnusableNamesAnswerNothing) {
    uint32_t id;
    std::u16string longName(ADDR_LOOKUP_NAME_CHARS, u'a');
    AddrLookupName(&id, RecordAnswer, u"nothing-here.invalid", 80, 1);
    AddrLookupName(&id, RecordAnswer, u"nothing-here.invalid:0", 80, 2);
    AddrLookupName(&id, RecordAnswer, longName.c_str(), 80, 3);
    ASSERT_TRUE(WaitAnswers(3));
    for (uintptr_t param = 1; param <= 3; ++param) {
        const LookupAnswer* answer = AnswerFor(param);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->addrs.empty()) << param;
    }
    EXPECT_EQ(AnswerFor(2)->name, u"nothing-here.invalid:0");
}

TEST_F(AddrLookupTest, CancelledLookupsAnswerNothing) {
    SKIP_WITHOUT_LOCALHOST();
    // The first answer holds the thread, so the rest wait behind it and can be cancelled.
    s_holdFirst = true;
    uint32_t held, mine, all, other;
    AddrLookupName(&held, RecordAnswer, u"localhost", 80, 1);
    {
        std::unique_lock<std::mutex> lock(s_lock);
        ASSERT_TRUE(s_changed.wait_for(lock, std::chrono::seconds(20), [] { return s_held; }));
    }
    AddrLookupName(&mine, RecordAnswer, u"localhost", 80, 2);
    AddrLookupName(&all, RecordAnswer, u"localhost", 80, 3);
    AddrLookupName(&other, OtherProc, u"localhost", 80, 4);
    AddrLookupName(&other, RecordAnswer, u"localhost", 80, 5);

    AddrLookupCancel(RecordAnswer, mine);
    // Another procedure's id cancels nothing of this one's.
    AddrLookupCancel(OtherProc, all);
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_holdFirst = false;
        s_changed.notify_all();
    }
    ASSERT_TRUE(WaitAnswers(5));
    EXPECT_FALSE(AnswerFor(1)->addrs.empty());
    EXPECT_TRUE(AnswerFor(2)->addrs.empty());
    EXPECT_FALSE(AnswerFor(3)->addrs.empty());
    EXPECT_FALSE(AnswerFor(1004)->addrs.empty());
    EXPECT_FALSE(AnswerFor(5)->addrs.empty());

    // Cancel id 0: every lookup of the procedure.
    s_answers.clear();
    s_holdFirst = true;
    s_held = false;
    AddrLookupName(&held, RecordAnswer, u"localhost", 80, 1);
    {
        std::unique_lock<std::mutex> lock(s_lock);
        ASSERT_TRUE(s_changed.wait_for(lock, std::chrono::seconds(20), [] { return s_held; }));
    }
    AddrLookupName(&mine, RecordAnswer, u"localhost", 80, 2);
    AddrLookupName(&all, RecordAnswer, u"localhost", 80, 3);
    AddrLookupName(&other, OtherProc, u"localhost", 80, 4);
    AddrLookupCancel(RecordAnswer, 0);
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_holdFirst = false;
        s_changed.notify_all();
    }
    ASSERT_TRUE(WaitAnswers(4));
    EXPECT_TRUE(AnswerFor(2)->addrs.empty());
    EXPECT_TRUE(AnswerFor(3)->addrs.empty());
    EXPECT_FALSE(AnswerFor(1004)->addrs.empty());
}

TEST_F(AddrLookupTest, ShutdownAnswersWhatIsLeft) {
    EXPECT_EXIT(
        {
            s_holdFirst = true;
            uint32_t id;
            AddrLookupName(&id, RecordAnswer, u"localhost", 80, 1);
            {
                std::unique_lock<std::mutex> lock(s_lock);
                s_changed.wait(lock, [] { return s_held; });
            }
            AddrLookupName(&id, RecordAnswer, u"localhost", 80, 2);
            std::thread release([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                std::lock_guard<std::mutex> guard(s_lock);
                s_holdFirst = false;
                s_changed.notify_all();
            });
            AddrLookupShutdown(IO_INFINITE);
            release.join();
            const LookupAnswer* left = AnswerFor(2);
            exit(s_answers.size() == 2 && left && left->addrs.empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AddrLookupTest, ArgumentsAreChecked) {
    uint32_t id;
    EXPECT_ASSERT(AddrLookupName(&id, nullptr, u"localhost", 80, 0), "lookupProc");
    EXPECT_ASSERT(AddrLookupName(&id, RecordAnswer, nullptr, 80, 0), "name");
}
