#include "Base/Rtl/Handle.h"

#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t KEY_FILE = HandleKey("file");
constexpr uint32_t KEY_TEXTURE = HandleKey("grtx");

static_assert(HandleKey("file") == 0x66696C65);
static_assert(HandleKey("cmd") == 0x00636D64);
static_assert(HandleKey("mdl ") == 0x6D646C20);
static_assert(HandleKey("a") == 0x61);

class CThing : public CRefObject {
public:
    CThing() = default;
    explicit CThing(std::atomic<int>* deletions) : m_deletions(deletions) {}
    ~CThing() override {
        if (m_deletions)
            ++*m_deletions;
    }

private:
    std::atomic<int>* m_deletions = nullptr;
};

// Every test starts and ends with an empty table.
class HandleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HandleGetLiveCount(), 0u); }
    void TearDown() override {
        EXPECT_EQ(HandleGetLiveCount(), 0u);
        EXPECT_EQ(HandleGetChunkCount(), 0u);
    }
};

}  // namespace

TEST_F(HandleTest, GetObjectChecksTheKey) {
    struct Case {
        uint32_t storedKey;
        uint32_t askedKey;
    };
    const Case cases[] = {
        {KEY_FILE, KEY_FILE},
        {HANDLE_KEY_ANY, KEY_FILE},
        {HANDLE_KEY_ANY, KEY_TEXTURE},
        {HANDLE_KEY_ANY, 0},
    };
    CThing* thing = new CThing;
    thing->IncRef();
    for (const Case& c : cases) {
        HandleRec* handle = HandleCreate(thing, "HThing", c.storedKey);
        EXPECT_EQ(HandleGetObject(handle, c.askedKey), thing) << std::hex << c.storedKey << " " << c.askedKey;
        EXPECT_STREQ(handle->typeName, "HThing");
        HandleClose(handle);
    }
    thing->DecRef();
    EXPECT_EQ(HandleGetObject(nullptr, KEY_FILE), nullptr);
}

TEST_F(HandleTest, TheLastCloseFreesTheTable) {
    std::atomic<int> deletions{0};
    HandleRec* first = HandleCreate(new CThing(&deletions), "HThing", KEY_FILE);
    HandleRec* second = HandleCreate(new CThing(&deletions), "HThing", KEY_FILE);
    // A fresh chunk hands out its record 0, then the others from the top down.
    EXPECT_EQ(second, first + 255);
    EXPECT_EQ(HandleGetChunkCount(), 1u);
    EXPECT_EQ(HandleGetLiveCount(), 2u);
    HandleClose(first);
    EXPECT_EQ(HandleGetChunkCount(), 1u);
    HandleClose(second);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(HandleGetChunkCount(), 0u);

    HandleRec* again = HandleCreate(new CThing(&deletions), "HThing", KEY_FILE);
    HandleRec* next = HandleCreate(new CThing(&deletions), "HThing", KEY_FILE);
    EXPECT_EQ(next, again + 255);
    EXPECT_EQ(HandleGetChunkCount(), 1u);
    HandleClose(again);
    HandleClose(next);
}

TEST_F(HandleTest, AClosedRecordWaitsUntilTheOtherFreeListIsEmpty) {
    CThing* thing = new CThing;
    thing->IncRef();
    std::vector<HandleRec*> live = {HandleCreate(thing, "HThing", KEY_FILE)};  // keeps the chunk
    HandleRec* a = HandleCreate(thing, "HThing", KEY_FILE);
    HandleClose(a);
    EXPECT_EQ(a->object, nullptr);
    EXPECT_EQ(a->accessKey, HANDLE_KEY_FREE);
    // The chunk's other 254 records come first.
    std::set<HandleRec*> seen;
    for (int i = 0; i < 254; ++i) {
        live.push_back(HandleCreate(thing, "HThing", KEY_FILE));
        EXPECT_NE(live.back(), a) << i;
        EXPECT_TRUE(seen.insert(live.back()).second);
    }
    live.push_back(HandleCreate(thing, "HThing", KEY_FILE));
    EXPECT_EQ(live.back(), a);
    EXPECT_EQ(HandleGetChunkCount(), 1u);

    // A full table grows by a chunk.
    live.push_back(HandleCreate(thing, "HThing", KEY_FILE));
    EXPECT_EQ(HandleGetChunkCount(), 2u);
    EXPECT_EQ(HandleGetLiveCount(), 257u);
    for (HandleRec* handle : live)
        HandleClose(handle);
    EXPECT_EQ(thing->GetRefCount(), 1);
    thing->DecRef();
}

TEST_F(HandleTest, EachHandleHoldsAReference) {
    std::atomic<int> deletions{0};
    CThing* thing = new CThing(&deletions);
    HandleRec* handle = HandleCreate(thing, "HThing", KEY_FILE);
    EXPECT_EQ(thing->GetRefCount(), 1);
    HandleRec* dup = HandleDuplicate(handle);
    EXPECT_NE(dup, handle);
    EXPECT_EQ(thing->GetRefCount(), 2);
    EXPECT_EQ(HandleGetObject(dup, KEY_FILE), thing);
    EXPECT_STREQ(dup->typeName, "HThing");
    EXPECT_EQ(dup->accessKey, KEY_FILE);
    HandleClose(handle);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(HandleGetObject(dup, KEY_FILE), thing);
    HandleCloseOptional(dup);
    EXPECT_EQ(deletions, 1);
    HandleCloseOptional(nullptr);
}

namespace {

struct CallbackLog {
    std::vector<HandleRec*> closed;
    std::vector<std::pair<HandleRec*, HandleRec*>> duplicated;
    int deletionsAtClose = -1;
    CRefObject* objectAtClose = nullptr;
    uint32_t keyAtClose = 0;
};

CallbackLog s_log;
std::atomic<int> s_callbackDeletions;

void LogClose(HandleRec* rec) {
    s_log.closed.push_back(rec);
    s_log.deletionsAtClose = s_callbackDeletions;
    s_log.objectAtClose = rec->object;
    s_log.keyAtClose = rec->accessKey;
}

void LogDuplicate(HandleRec* oldRec, HandleRec* newRec) {
    s_log.duplicated.push_back({oldRec, newRec});
}

}  // namespace

TEST_F(HandleTest, CallbacksFollowEveryCopyAndRunAfterTheRelease) {
    s_log = {};
    s_callbackDeletions = 0;
    HandleRec* handle = HandleCreate(new CThing(&s_callbackDeletions), "HThing", KEY_FILE, LogClose, LogDuplicate);
    HandleRec* dup = HandleDuplicate(handle);
    ASSERT_EQ(s_log.duplicated.size(), 1u);
    EXPECT_EQ(s_log.duplicated[0].first, handle);
    EXPECT_EQ(s_log.duplicated[0].second, dup);
    EXPECT_EQ(dup->closeCallback, &LogClose);
    EXPECT_EQ(dup->duplicateCallback, &LogDuplicate);

    HandleClose(handle);
    HandleClose(dup);
    ASSERT_EQ(s_log.closed.size(), 2u);
    EXPECT_EQ(s_log.closed[0], handle);
    EXPECT_EQ(s_log.closed[1], dup);
    // The last close deleted the object before its callback ran, on a cleared record.
    EXPECT_EQ(s_log.deletionsAtClose, 1);
    EXPECT_EQ(s_log.objectAtClose, nullptr);
    EXPECT_EQ(s_log.keyAtClose, HANDLE_KEY_FREE);
}

TEST_F(HandleTest, ThreadsShareTheTable) {
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 20000;
    std::atomic<int> deletions{0};
    CThing* shared = new CThing(&deletions);
    HandleRec* keep = HandleCreate(shared, "HThing", KEY_FILE);
    std::atomic<int> wrongObjects{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&] {
            for (int r = 0; r < ROUNDS; ++r) {
                HandleRec* handle = HandleCreate(shared, "HThing", KEY_FILE);
                HandleRec* dup = HandleDuplicate(handle);
                HandleRec* own = HandleCreate(new CThing(&deletions), "HThing", KEY_TEXTURE);
                if (HandleGetObject(dup, KEY_FILE) != shared)
                    ++wrongObjects;
                HandleClose(handle);
                HandleClose(own);
                HandleClose(dup);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongObjects, 0);
    EXPECT_EQ(deletions, THREADS * ROUNDS);
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(HandleGetLiveCount(), 1u);
    HandleClose(keep);
    EXPECT_EQ(deletions, THREADS * ROUNDS + 1);
}

static void CreateNull() {
    HandleCreate(nullptr, "HThing", KEY_FILE);
}

static void CloseNull() {
    HandleClose(nullptr);
}

static void DuplicateNull() {
    HandleDuplicate(nullptr);
}

// A second handle keeps the table's chunk alive, so the closed record can still be read.
static HandleRec* ClosedHandle() {
    CThing* thing = new CThing;
    HandleCreate(thing, "HThing", KEY_FILE);
    HandleRec* handle = HandleCreate(thing, "HThing", KEY_FILE);
    HandleClose(handle);
    return handle;
}

static void UseClosed() {
    HandleGetObject(ClosedHandle(), KEY_FILE);
}

static void CloseClosed() {
    HandleClose(ClosedHandle());
}

static void DuplicateClosed() {
    HandleDuplicate(ClosedHandle());
}

TEST(HandleDeathTest, MisuseStops) {
    struct Case {
        void (*run)();
        const char* expression;
    };
    const Case cases[] = {
        {CreateNull, "object"},           {CloseNull, "handle"},         {DuplicateNull, "handle"},
        {UseClosed, "rec->object"},       {CloseClosed, "rec->object"},  {DuplicateClosed, "rec->object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_ASSERT(c.run(), c.expression);
    }
}

static void GetWithKey(uint32_t storedKey, uint32_t askedKey) {
    HandleRec* handle = HandleCreate(new CThing, "HFile", storedKey);
    HandleGetObject(handle, askedKey);
}

TEST(HandleDeathTest, AWrongKeyStopsNamingBothKeysAndTheObject) {
    struct Case {
        uint32_t storedKey;
        uint32_t askedKey;
        const char* keys;  // the text up to the object's address, which is printed in full
    };
    const Case cases[] = {
        {KEY_FILE, KEY_TEXTURE, "accessKey \\(0x67727478\\) != rec->accessKey \\(0x66696c65\\)"},
        {KEY_FILE, 0, "accessKey \\(0x0\\) != rec->accessKey \\(0x66696c65\\)"},
        {HandleKey("cmd"), KEY_FILE, "accessKey \\(0x66696c65\\) != rec->accessKey \\(0x636d64\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string pattern = std::string("Assertion: ") + c.keys + ",  recObject \\(0x[0-9a-f]{9,}\\)\r\n";
        EXPECT_EXIT(GetWithKey(c.storedKey, c.askedKey), ::testing::ExitedWithCode(1), pattern);
    }
}
