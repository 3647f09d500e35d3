// The UI state question, a broadcast that reaches 300 other registered frames before "Game"
// answers from its children, beside testing the same children directly.

#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

constexpr unsigned BENCH_LISTENERS = 300;

static uint32_t ListenerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

// "Game" with a loading screen and a game view, and the other windows that listen.
class CBenchGame {
public:
    CBenchGame() {
        IFrameCreateRoot();
        for (unsigned i = 0; i < BENCH_LISTENERS; ++i)
            FrameRegisterMessage(FrameCreate(0, 0, 100 + i, ListenerProc, 0, nullptr), UI_MSG_GET_STATE);
        // The question is answered before the pregame is asked: a plain frame stands in
        // for it, whose scene this world cannot hold.
        IUiGameSetPregameProc(FrameDefProc);
        m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
        FrameCreate(m_game, 0, CONTROL_LOADING, nullptr, 0, nullptr);
        FrameCreate(m_game, 0, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
    }
    ~CBenchGame() {
        IFrameDestroyRoot();
        IFrameReleaseIds();
        IUiGameSetPregameProc(nullptr);
    }
    uint32_t Game() const { return m_game; }

private:
    uint32_t m_game = 0;
};

static void BenchUiGetState(benchmark::State& state) {
    CBenchGame game;
    for (auto _ : state)
        benchmark::DoNotOptimize(UiGetState());
}

static void BenchUiStateDirect(benchmark::State& state) {
    CBenchGame game;
    uint32_t frame = game.Game();
    for (auto _ : state) {
        uint32_t answer = UI_STATE_NONE;
        for (uint32_t code : {CONTROL_CHAR_CREATE, CONTROL_STORE, CONTROL_GAME_VIEW, CONTROL_LOADING,
                              CONTROL_ACCOUNT_CREATE}) {
            uint32_t child = FrameGetChild(frame, code);
            if (child && !FrameIsDestroying(child)) {
                answer = code;
                break;
            }
        }
        benchmark::DoNotOptimize(answer);
    }
}

BENCHMARK(BenchUiGetState);
BENCHMARK(BenchUiStateDirect);

static const bool s_uiStateRatio = (BenchAddRatio("BenchUiGetState", "BenchUiStateDirect"), true);
