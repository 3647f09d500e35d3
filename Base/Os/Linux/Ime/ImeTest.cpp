#include "Base/Os/Linux/Ime/Ime.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Mem.h"
#include "Tests/Support/TestIbus.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

static std::u16string PayloadText(const ImeCompositionPayload* payload) {
    return std::u16string((const char16_t*)(payload + 1), payload->textBytes / 2);
}

static std::vector<ImeRun> PayloadRuns(const ImeCompositionPayload* payload) {
    const ImeRun* runs = (const ImeRun*)((const uint8_t*)(payload + 1) + payload->textBytes);
    EXPECT_EQ(payload->runBytes, payload->runCount * sizeof(ImeRun));
    return std::vector<ImeRun>(runs, runs + payload->runCount);
}

static std::vector<std::u16string> CandidateStrings(const ImeCandidatePayload* payload) {
    std::vector<std::u16string> strings;
    const char16_t* p = (const char16_t*)(payload + 1);
    const char16_t* end = (const char16_t*)((const uint8_t*)(payload + 1) + payload->stringBytes);
    while (p < end) {
        strings.emplace_back(p);
        p += strings.back().size() + 1;
    }
    EXPECT_EQ(p, end);
    return strings;
}

TEST(Ime, CompositionIsSplicedIntoTheEditText) {
    ImeSetText(u"hello world", 11);
    ImeSetSelection(5, 5, 5);
    // SDL's cursor counts characters: 😀 is one character and two units.
    ImeCompositionPayload* p = ImeComposition("\xE3\x81\x8B\xF0\x9F\x98\x80x", 2);  // か😀x
    EXPECT_EQ(PayloadText(p), u"hello\u304B\U0001F600x world");
    EXPECT_EQ(p->start, 5u);
    EXPECT_EQ(p->end, 9u);
    EXPECT_EQ(p->cursor, 8u);
    EXPECT_EQ(p->composing, 1u);
    EXPECT_EQ(p->runCount, 0u);
    EXPECT_EQ(p->runBytes, 0u);
    MemFree(p);

    // A new composition replaces the old one; an empty one ends it.
    p = ImeComposition("ab", 9);
    EXPECT_EQ(PayloadText(p), u"helloab world");
    EXPECT_EQ(p->cursor, 7u);  // clipped to the composition's end
    MemFree(p);
    p = ImeComposition("", 0);
    EXPECT_EQ(PayloadText(p), u"hello world");
    EXPECT_EQ(p->composing, 0u);
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, CommittingPutsTheResultInsideTheLine) {
    ImeSetText(u"ab", 2);
    ImeSetSelection(1, 1, 1);
    MemFree(ImeComposition("\xE3\x81\x8B", 1));
    ImeCompositionPayload* p = ImeCompositionFromResult("\xE6\xBC\xA2\xE5\xAD\x97");  // 漢字
    EXPECT_EQ(PayloadText(p), u"a\u6F22\u5B57b");
    EXPECT_EQ(p->composing, 0u);
    EXPECT_EQ(p->start, 3u);
    EXPECT_EQ(p->end, 3u);
    EXPECT_EQ(p->cursor, 3u);
    MemFree(p);
    // The next composition starts after the result.
    p = ImeComposition("x", 1);
    EXPECT_EQ(PayloadText(p), u"a\u6F22\u5B57xb");
    EXPECT_EQ(p->start, 3u);
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, ClauseAttributesBecomeRunsInUnits) {
    ImeSetText(u"[]", 2);
    ImeSetSelection(1, 1, 1);
    // Four characters, the second beyond the BMP: runs of equal codes, in units, shifted
    // by the composition's start; characters no attribute covers are input.
    const ImeCharRun runs[] = {{0, 2, IME_ATTR_TARGET_CONVERTED}, {3, 4, IME_ATTR_CONVERTED}};
    ImeCompositionPayload* p = ImeCompositionFromPreedit("a\xF0\x9F\x98\x80" "bc", 3, runs, 2);
    EXPECT_EQ(PayloadText(p), u"[a\U0001F600bc]");
    EXPECT_EQ(p->cursor, 5u);
    std::vector<ImeRun> got = PayloadRuns(p);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ((std::vector<uint32_t>{got[0].start, got[0].end, got[0].attribute}), (std::vector<uint32_t>{1, 4, 1}));
    EXPECT_EQ((std::vector<uint32_t>{got[1].start, got[1].end, got[1].attribute}), (std::vector<uint32_t>{4, 5, 0}));
    EXPECT_EQ((std::vector<uint32_t>{got[2].start, got[2].end, got[2].attribute}), (std::vector<uint32_t>{5, 6, 2}));
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, CancelTakesTheCompositionOut) {
    ImeSetText(u"abc", 3);
    ImeSetSelection(1, 1, 1);
    MemFree(ImeComposition("XY", 2));
    ImeCancelComposition();
    ImeCompositionPayload* p = ImeComposition("", 0);
    EXPECT_EQ(PayloadText(p), u"abc");
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, LongStringsAreCutNotFatal) {
    ImeSetText(u"", 0);
    std::string longText(300, 'k');
    ImeCompositionPayload* p = ImeComposition(longText.c_str(), 300);
    EXPECT_EQ(PayloadText(p), std::u16string(IME_STRING_UNITS, u'k'));
    EXPECT_EQ(p->cursor, IME_STRING_UNITS);
    MemFree(p);
    // A result too: and a pair at the limit is left out whole.
    std::string result(254, 'r');
    result += "\xF0\x9F\x98\x80";
    p = ImeCompositionFromResult(result.c_str());
    EXPECT_EQ(PayloadText(p), std::u16string(254, u'r'));
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, TheCopyIsBounded) {
    std::u16string longText(IME_TEXT_UNITS + 100, u'x');
    ImeSetText(longText.data(), (unsigned)longText.size());
    ImeSetSelection(-5, 99999, 3);  // out of range: clipped, and the end never before the start
    ImeCompositionPayload* p = ImeComposition("more", 4);
    EXPECT_EQ(p->textBytes, IME_TEXT_UNITS * 2u);
    EXPECT_LE(p->end, IME_TEXT_UNITS);
    EXPECT_LE(p->start, p->end);
    MemFree(p);
    ImeSetText(nullptr, 7);
    p = ImeComposition("", 0);
    EXPECT_EQ(p->textBytes, 0u);
    MemFree(p);
    ImeShutdown();
}

TEST(Ime, CandidatePagesKeepTenCleanStrings) {
    std::string longCandidate(300, 'c');
    const char* strings[] = {"\xE9\x9F\x93", "a b\tc", longCandidate.c_str(), "\xF0\x9F\x98\x80", "", "6", "7",
                             "8", "9", "10", "11"};
    ImeCandidatePayload* p = ImeCandidatesBuild(false, 40, -1, 20, strings, 11);
    EXPECT_EQ(p->vertical, 0u);
    EXPECT_EQ(p->total, 40u);
    EXPECT_EQ(p->layout, 1u);
    EXPECT_EQ(p->selected, -1);
    EXPECT_EQ(p->pageStart, 20u);
    EXPECT_EQ(p->pageSize, 10u);
    EXPECT_EQ(p->stringCount, 10u);
    std::vector<std::u16string> got = CandidateStrings(p);
    const std::vector<std::u16string> want = {u"\u97D3", u"abc", std::u16string(IME_CANDIDATE_UNITS, u'c'),
                                              u"\U0001F600", u"", u"6", u"7", u"8", u"9", u"10"};
    EXPECT_EQ(got, want);
    // Ten strings of the longest still fit the block.
    std::vector<const char*> longest(10, longCandidate.c_str());
    ImeCandidatePayload* full = ImeCandidatesBuild(true, 10, 3, 0, longest.data(), 10);
    EXPECT_EQ(full->stringBytes, 10u * 256 * 2);
    EXPECT_EQ(sizeof(ImeCandidatePayload) + full->stringBytes, (size_t)IME_CANDIDATE_BYTES);
    MemFree(full);
    MemFree(p);
}

TEST(Ime, ReadingsGiveTwoUnitsACharacter) {
    ImeReadingPayload* p = ImeReadingBuild("ni\xE4\xBD\xA0\xF0\x9F\x98\x80", true);
    EXPECT_EQ(p->horizontal, 1u);
    EXPECT_EQ(p->count, 4u);
    EXPECT_EQ(p->errorIndex, -1);
    EXPECT_EQ(p->charBytes, 16u);
    const char16_t* units = (const char16_t*)(p + 1);
    EXPECT_EQ(std::u16string(units, 8), std::u16string(u"n\0i\0\u4F60\0\uFFFD\0", 8));
    MemFree(p);
}

TEST(Ime, EngineLanguagesMapToTheStateLanguage) {
    struct Case {
        const char* code;
        uint32_t lang;
    };
    const Case cases[] = {{"ko", IME_LANG_KOR}, {"ja", IME_LANG_JPN}, {"zh_TW", IME_LANG_CHT},
                          {"zh_HK", IME_LANG_CHT}, {"zh_CN", IME_LANG_CHS}, {"zh", IME_LANG_CHS},
                          {"en", IME_LANG_NONE}, {"", IME_LANG_NONE}, {nullptr, IME_LANG_NONE}};
    for (const Case& c : cases)
        EXPECT_EQ(ImeLanguageFromCode(c.code), c.lang) << (c.code ? c.code : "null");
}

TEST(Ime, PayloadMessagesCarryTheirRecordKind) {
    OsInputMsg got = {};
    int block = 0;
    OsWindowMsg msg = {0, IME_WM_PAYLOAD, OS_MSG_IME_READING, 0, &block};
    ASSERT_TRUE(ImeTranslateMessage(&msg, &got));
    EXPECT_EQ(got.kind, OS_MSG_IME_READING);
    EXPECT_EQ(got.data, &block);
    OsWindowMsg state = {0, IME_WM_STATE, 1, IME_LANG_KOR, nullptr};
    ASSERT_TRUE(ImeTranslateMessage(&state, &got));
    EXPECT_EQ(got.kind, OS_MSG_IME_STATE);
    EXPECT_EQ(got.x, 1);
    EXPECT_EQ(got.code, 1);
    EXPECT_EQ(got.flags, (int)IME_LANG_KOR);
    EXPECT_EQ(got.data, nullptr);
    OsWindowMsg other = {0, OS_WM_CHAR, 'a', 0, nullptr};
    EXPECT_FALSE(ImeTranslateMessage(&other, &got));
    EXPECT_FALSE(ImeFilterMessage(&other));
}

TEST(Ime, WithoutADaemonSdlKeepsTheEditing) {
    setenv("IBUS_ADDRESS", "unix:path=/nonexistent/ibus", 1);
    EXPECT_FALSE(ImeInit());
    EXPECT_FALSE(ImeIsIbusActive());
    EXPECT_EQ(getenv("SDL_IM_MODULE"), nullptr);
}

// Under a private X display, with an IBus daemon of the test's own on a private session
// bus, and the Korean input method.
class ImeIbusX : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string missing = TestIbus::Missing("hangul"); !missing.empty())
            GTEST_SKIP() << missing;
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(m_ibus.Start()) << m_ibus.Reason();
        EXPECT_STREQ(getenv("SDL_IM_MODULE"), "fcitx");
        ASSERT_TRUE(OsSdlAcquire());
        m_window = SDL_CreateWindow("ime", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr);
        m_id = SDL_GetWindowID(m_window);
        ImeSetText(u"", 0);
        ImeOnSetFocus();
        // The Korean engine, picked as a user would.
        ASSERT_TRUE(m_ibus.SetEngine("hangul"));
        // The engine starts as a process of its own; the context has it once it answers,
        // however long that takes on a loaded machine (the test runner's time-out is the
        // only bound).
        while (ImeGetLanguage() != IME_LANG_KOR) {
            ImePoll();
            ImeOnSetFocus();
            Records();
            if (ImeGetLanguage() != IME_LANG_KOR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void TearDown() override {
        if (m_window)
            SDL_DestroyWindow(m_window);
        if (OsSdlIsHeld()) {
            OsInputShutdown();
            OsSdlRelease();
        }
        m_ibus.Stop();
    }
    struct Got {
        uint32_t kind;
        std::u16string text;       // composition: the line
        uint32_t composing = 0;
        uint32_t runCount = 0;
        std::vector<std::u16string> candidates;
        int32_t selected = 0;
        int32_t code = 0, flags = 0;
    };
    std::vector<Got> Records() {
        std::vector<Got> got;
        bool quit = false;
        ImePoll();
        while (OsInputPumpMessage(&quit)) {
        }
        OsInputMsg m;
        for (;;) {
            MemZero(&m, sizeof(m));
            if (!OsInputRead(&m))
                break;
            Got g{m.kind, {}, 0, 0, {}, 0, m.code, m.flags};
            if (m.kind == OS_MSG_IME_COMPOSITION) {
                g.text = PayloadText((ImeCompositionPayload*)m.data);
                g.composing = ((ImeCompositionPayload*)m.data)->composing;
                g.runCount = ((ImeCompositionPayload*)m.data)->runCount;
            } else if (m.kind == OS_MSG_IME_CANDIDATE_OPEN || m.kind == OS_MSG_IME_CANDIDATE_CHANGE) {
                g.candidates = CandidateStrings((ImeCandidatePayload*)m.data);
                g.selected = ((ImeCandidatePayload*)m.data)->selected;
            }
            if (m.data)
                MemFree(m.data);
            got.push_back(g);
        }
        return got;
    }
    // Presses and releases a key as SDL reports it, and collects the records it gives.
    std::vector<Got> Press(SDL_Scancode scancode) {
        for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e = {};
            e.type = type;
            e.key.windowID = m_id;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = scancode;
            e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
            SDL_PushEvent(&e);
        }
        return Records();
    }
    static std::vector<Got> Only(const std::vector<Got>& all, uint32_t kind) {
        std::vector<Got> some;
        for (const Got& g : all)
            if (g.kind == kind)
                some.push_back(g);
        return some;
    }

    TestXvfb m_x;
    TestIbus m_ibus;
    SDL_Window* m_window = nullptr;
    uint32_t m_id = 0;
};

TEST_F(ImeIbusX, HangulComposesIntoTheLineAndCommits) {
    // ibus-hangul starts in Latin mode: the Hangul key switches it.
    std::vector<Got> got = Press(SDL_SCANCODE_LANG1);
    EXPECT_TRUE(Only(got, OS_MSG_KEY_DOWN).empty());  // the input method took it
    // ㅎ, 하, 한 as the keys g, k, s arrive; the keys never reach the game.
    const std::u16string want[] = {u"\u314E", u"\uD558", u"\uD55C"};
    const SDL_Scancode keys[] = {SDL_SCANCODE_G, SDL_SCANCODE_K, SDL_SCANCODE_S};
    for (int i = 0; i < 3; ++i) {
        got = Press(keys[i]);
        EXPECT_TRUE(Only(got, OS_MSG_KEY_DOWN).empty()) << i;
        std::vector<Got> comps = Only(got, OS_MSG_IME_COMPOSITION);
        ASSERT_FALSE(comps.empty()) << i;
        EXPECT_EQ(comps.back().text, want[i]) << i;
        EXPECT_EQ(comps.back().composing, 1u) << i;
    }
    // Return commits the syllable: the result inside the line, not composing; the key
    // itself goes on to the game.
    got = Press(SDL_SCANCODE_RETURN);
    std::vector<Got> comps = Only(got, OS_MSG_IME_COMPOSITION);
    ASSERT_FALSE(comps.empty());
    EXPECT_EQ(comps.back().text, u"\uD55C");
    EXPECT_EQ(comps.back().composing, 0u);
    std::vector<Got> keysDown = Only(got, OS_MSG_KEY_DOWN);
    ASSERT_EQ(keysDown.size(), 1u);
    EXPECT_EQ(keysDown[0].code, 20);
}

// Engines send an empty pre-edit when the focus comes back; with nothing composed it changes
// nothing, and a composition built from the copy of that moment would wipe text the field
// gets meanwhile (a paste right after the focus came in).
TEST_F(ImeIbusX, AnEmptyPreeditWithNothingComposedGivesNoComposition) {
    ImeSetText(u"abc", 3);
    ImeSetSelection(3, 3, 3);
    for (int round = 0; round < 3; ++round) {
        ImeOnKillFocus();
        ImeOnSetFocus();
        // A key through the engine: whatever it sent for the focus arrives before its answer.
        std::vector<Got> got = Press(SDL_SCANCODE_LSHIFT);
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::vector<Got> more = Records();
            got.insert(got.end(), more.begin(), more.end());
        }
        EXPECT_TRUE(Only(got, OS_MSG_IME_COMPOSITION).empty()) << round;
    }
}

TEST_F(ImeIbusX, HanjaShowsCandidatesWithoutASelection) {
    Press(SDL_SCANCODE_LANG1);
    for (SDL_Scancode key : {SDL_SCANCODE_G, SDL_SCANCODE_K, SDL_SCANCODE_S})
        Press(key);
    std::vector<Got> got = Press(SDL_SCANCODE_LANG2);  // Hanja
    std::vector<Got> open = Only(got, OS_MSG_IME_CANDIDATE_OPEN);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].selected, -1);  // Korean input methods mark none
    ASSERT_FALSE(open[0].candidates.empty());
    EXPECT_LE(open[0].candidates.size(), IME_CANDIDATES_PER_PAGE);
    bool han = false;
    for (const std::u16string& c : open[0].candidates)
        han = han || c.find(u'\u97D3') != std::u16string::npos || c.find(u'\u6F22') != std::u16string::npos;
    EXPECT_TRUE(han) << "neither 韓 nor 漢 among the candidates";
    // Moving in the list changes it; Escape closes it.
    got = Press(SDL_SCANCODE_DOWN);
    EXPECT_FALSE(Only(got, OS_MSG_IME_CANDIDATE_CHANGE).empty());
    got = Press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Only(got, OS_MSG_IME_CANDIDATE_CLOSE).size(), 1u);
}

TEST_F(ImeIbusX, TheStateRecordNamesTheLanguage) {
    ImeOnKillFocus();
    ImeOnSetFocus();
    std::vector<Got> states = Only(Records(), OS_MSG_IME_STATE);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().code, 1);
    EXPECT_EQ(states.back().flags, (int)IME_LANG_KOR);
    // Keys go past a disabled input method. The daemon's answers to the focus change may
    // still arrive (an empty composition): what matters is that nothing is composed.
    ImeDisable();
    Records();
    std::vector<Got> got = Press(SDL_SCANCODE_LANG1);
    EXPECT_EQ(Only(got, OS_MSG_KEY_DOWN).size(), 1u);
    got = Press(SDL_SCANCODE_G);
    EXPECT_EQ(Only(got, OS_MSG_KEY_DOWN).size(), 1u);
    for (const Got& composition : Only(got, OS_MSG_IME_COMPOSITION))
        EXPECT_TRUE(composition.text.empty()) << "composed while disabled";
}

TEST_F(ImeIbusX, KeysTypedOnTheDisplayReachOurContextNotSdls) {
    SDL_Window* shown = SDL_CreateWindow("typing", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(shown, nullptr);
    SDL_SetWindowInputFocus(shown);
    for (int i = 0; i < 300 && SDL_GetKeyboardFocus() != shown; ++i) {
        Records();
        SDL_Delay(5);
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), shown);
    SDL_StartTextInput();
    Records();
    Press(SDL_SCANCODE_LANG1);
    ASSERT_TRUE(m_x.TypeText("gks"));
    std::vector<Got> comps;
    for (int i = 0; i < 300 && (comps.empty() || comps.back().text != u"\uD55C"); ++i) {
        std::vector<Got> got = Only(Records(), OS_MSG_IME_COMPOSITION);
        comps.insert(comps.end(), got.begin(), got.end());
        SDL_Delay(5);
    }
    ASSERT_FALSE(comps.empty());
    EXPECT_EQ(comps.back().text, u"\uD55C");
    // The pre-edit's underline: only this layer's context reports attributes (SDL's
    // editing events carry none).
    EXPECT_GE(comps.back().runCount, 1u);
    SDL_DestroyWindow(shown);
}
