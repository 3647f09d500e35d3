#include "Base/Rtl/Prop.h"

#include "Base/Rtl/Random.h"
#include "Base/Rtl/Time.h"
#include "Tests/Support/TestSupport.h"

#include <thread>
#include <vector>

// Two unowned slots carry the probes; registrations are undone after each test.
static constexpr unsigned SLOT_A = 20;
static constexpr unsigned SLOT_B = 21;

static std::vector<std::pair<char, PropContext*>> s_calls;
static int s_valueA;
static int s_valueB;

static void* CreateA() {
    s_calls.push_back({'a', PropContextGet()});
    return &s_valueA;
}
static void* CreateB() {
    // Runs after slot A's constructor and sees its value.
    s_calls.push_back({'b', PropContextGet()});
    return PropGetSlot(SLOT_A) == &s_valueA ? &s_valueB : nullptr;
}
static void DestroyA(void* value) {
    s_calls.push_back({value == &s_valueA ? 'A' : '?', PropContextGet()});
}
static void DestroyB(void* value) {
    s_calls.push_back({value == &s_valueB ? 'B' : '?', PropContextGet()});
}

class PropTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_calls.clear();
        PropRegisterSlotCreate(SLOT_A, CreateA);
        PropRegisterSlotCreate(SLOT_B, CreateB);
        PropRegisterSlotDestroy(SLOT_A, DestroyA);
        PropRegisterSlotDestroy(SLOT_B, DestroyB);
    }
    void TearDown() override {
        PropRegisterSlotCreate(SLOT_A, nullptr);
        PropRegisterSlotCreate(SLOT_B, nullptr);
        PropRegisterSlotDestroy(SLOT_A, nullptr);
        PropRegisterSlotDestroy(SLOT_B, nullptr);
        PropContextSet(nullptr);
    }
};

TEST_F(PropTest, CreateRunsConstructorsInSlotOrderWithTheNewContextCurrent) {
    PropContext* outer = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
    PropContextSet(outer);
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    EXPECT_EQ(PropContextGet(), outer);

    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[0], std::make_pair('a', context));
    EXPECT_EQ(s_calls[1], std::make_pair('b', context));
    EXPECT_EQ(context->slots[SLOT_A], &s_valueA);
    EXPECT_EQ(context->slots[SLOT_B], &s_valueB);
    EXPECT_EQ(context->notInteractive, 0u);

    // The layer's own slots: the random state at its defaults and an unstarted clock.
    const RandomState* random = (const RandomState*)context->slots[PROP_SLOT_RANDOM];
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->w, RANDOM_DEFAULT_SEED1);
    EXPECT_EQ(random->z, RANDOM_DEFAULT_SEED2);
    const TimeContext* clock = (const TimeContext*)context->slots[PROP_SLOT_TIME];
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->realTime, 0u);

    PropContextDestroy(context);
    PropContextSet(nullptr);
    PropContextDestroy(outer);
}

TEST_F(PropTest, CreateWithoutConstructorsLeavesEverySlotEmpty) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
    EXPECT_TRUE(s_calls.empty());
    for (void* value : context->slots)
        EXPECT_EQ(value, nullptr);
    EXPECT_EQ(context->notInteractive, 1u);
    PropContextDestroy(context);
}

TEST_F(PropTest, DestroyRunsDestructorsInReverseOrderAndRestoresThePrevious) {
    PropContext* outer = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
    PropContext* context = PropContextCreate(0);
    PropContextSet(outer);
    s_calls.clear();

    PropContextDestroy(context);
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[0], std::make_pair('B', context));
    EXPECT_EQ(s_calls[1], std::make_pair('A', context));
    EXPECT_EQ(PropContextGet(), outer);

    // Destroying the current context leaves the thread with none.
    PropContextDestroy(outer);
    EXPECT_EQ(PropContextGet(), nullptr);
    EXPECT_TRUE(PropIsDefault());
}

TEST_F(PropTest, DestructorsSkipEmptySlots) {
    PropContext* context = PropContextCreate(0);
    context->slots[SLOT_B] = nullptr;
    s_calls.clear();
    PropContextDestroy(context);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].first, 'A');
}

TEST_F(PropTest, SlotsReadTheCurrentOrTheDefaultContext) {
    int value = 0;
    PropContext* defaultContext = PropGetDefaultContext();

    PropSetSlot(SLOT_A, &value);
    EXPECT_EQ(defaultContext->slots[SLOT_A], &value);
    EXPECT_EQ(PropGetSlot(SLOT_A), &value);
    EXPECT_TRUE(PropIsInteractive());
    EXPECT_TRUE(PropIsDefault());

    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
    PropContextSet(context);
    EXPECT_EQ(PropGetSlot(SLOT_A), nullptr);
    EXPECT_FALSE(PropIsInteractive());
    EXPECT_FALSE(PropIsDefault());
    PropSetSlot(SLOT_A, &value);
    EXPECT_EQ(context->slots[SLOT_A], &value);

    PropContextSet(PROP_CONTEXT_NONE);
    EXPECT_EQ(PropGetSlot(SLOT_A), nullptr);
    EXPECT_FALSE(PropIsInteractive());

    PropContextSet(nullptr);
    PropSetSlot(SLOT_A, nullptr);
    PropContextDestroy(context);
}

TEST_F(PropTest, EachThreadHasItsOwnCurrentContext) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
    PropContextSet(context);
    PropContext* seen = context;
    std::thread([&] { seen = PropContextGet(); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(PropContextGet(), context);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST_F(PropTest, MisuseStops) {
    EXPECT_ASSERT(PropContextDestroy(PropGetDefaultContext()), "context != GetContextSafe()");
    EXPECT_ASSERT(
        {
            PropContextSet(PROP_CONTEXT_NONE);
            PropSetSlot(SLOT_A, nullptr);
        },
        "!IsNone(context)");
    EXPECT_ASSERT(PropGetSlot(PROP_NUM_SLOTS), "slot < PROP_NUM_SLOTS");
}

TEST_F(PropTest, ShutdownDestructsTheDefaultContextOnce) {
    EXPECT_EXIT(
        {
            PropSetSlot(SLOT_A, &s_valueA);
            PropShutdown();
            bool once = s_calls.size() == 1 && s_calls[0].first == 'A' && !PropGetSlot(SLOT_A);
            // The registration is gone: a context made now is destroyed without it.
            PropContext* context = PropContextCreate(0);
            size_t created = s_calls.size();
            PropContextDestroy(context);
            _exit(once && s_calls.size() == created ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_ASSERT(
        {
            PropContextSet(PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT));
            PropShutdown();
        },
        "context == &s_defaultContext");
}
