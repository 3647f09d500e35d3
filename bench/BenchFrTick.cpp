// A steady render tick of a 500-frame screen (10 windows of 7 panels of 6 leaves: art-grid
// window and button backgrounds, coloured panels and title bars, short texts in a fixture
// font), the frame system's and the device front end's CPU work up to the device's queue
// (a driver entry that accepts every queue), against Dear ImGui building 500 widgets into
// its draw lists (10 windows of 7 rows, each a header text, 3 buttons and 3 texts) with its
// font atlas built once; no backend draws them. Widgets per second, and the heap
// allocations of one steady tick (none are wanted).

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgTga.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr unsigned BENCH_WINDOWS = 10;
constexpr unsigned BENCH_ROWS = 7;     // panels of a window, rows of an ImGui window
constexpr unsigned BENCH_LEAVES = 6;   // buttons and labels of a panel
constexpr unsigned BENCH_WIDGETS = BENCH_WINDOWS * (1 + BENCH_ROWS * (1 + BENCH_LEAVES));
static_assert(BENCH_WIDGETS == 500);

constexpr float BENCH_SCREEN_W = 1280, BENCH_SCREEN_H = 1080;
constexpr float BENCH_WINDOW_W = 620, BENCH_WINDOW_H = 210;
constexpr float BENCH_WINDOW_STEP_X = 630, BENCH_WINDOW_STEP_Y = 214;
constexpr uint32_t BENCH_TICK_MS = 16;
constexpr unsigned BENCH_WARM_TICKS = 8;

uint32_t BenchAcceptEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

enum BenchKind : uint8_t { BENCH_NONE, BENCH_WINDOW, BENCH_PANEL, BENCH_BUTTON, BENCH_LABEL };

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// 32 x 32 ARGB art with a darker one-texel rim, written as a TGA file.
void WriteGridArt(const std::string& path, uint32_t fill) {
    std::vector<uint32_t> art(32 * 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            art[y * 32 + x] = x == 0 || y == 0 || x == 31 || y == 31 ? 0xFF101010 : fill;
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {32, 32}, 1, nullptr);
    memcpy(slots[0], art.data(), art.size() * 4);
    TArray<uint8_t> bytes;
    if (!ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, {32, 32}, 1, &bytes))
        abort();
    GrImageFree(slots);
    std::ofstream(path, std::ios::binary).write((const char*)bytes.Ptr(), bytes.Count());
}

// The screen: frames, their kinds and texts, the materials and arts their layers use.
struct BenchScreen {
    std::vector<BenchKind> kinds;  // by frame id
    std::vector<std::u16string> texts;
    std::u16string windowArt, buttonArt;
    HGrMaterial panelMaterial = nullptr, titleMaterial = nullptr;
};
BenchScreen* s_screen;

uint32_t BenchScreenProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId != FRAME_MSG_BUILD_CONTENT)
        return FrameDefProc(hdr, wparam, lparam);
    const FrameBuildContentMsg* msg = (const FrameBuildContentMsg*)wparam;
    const BenchScreen& screen = *s_screen;
    const uint32_t id = hdr.frameId;
    const float w = msg->width, h = msg->height;
    const float whole[4] = {0, 0, w, h};
    const bool background = msg->layers & 1, decoration = msg->layers & 2, text = msg->layers & 1u << 6;
    const char16_t* label = screen.texts[id].c_str();
    switch (screen.kinds[id]) {
    case BENCH_WINDOW: {
        if (background)
            FrameSetContentArtGrid(id, whole, screen.windowArt.c_str(), {32, 32}, 0, 0, 0, nullptr);
        const float title[4] = {4, h - 20, w - 4, h - 4};
        if (decoration)
            FrameSetContentTexture(id, title, screen.titleMaterial, {1, 1}, {0, 0}, 1, nullptr);
        if (text)
            FrameSetContentText(id, label, -1, title, FRAME_TEXT_SINGLE_LINE, 0, 0, 0, nullptr, nullptr, 6);
        break;
    }
    case BENCH_PANEL:
        if (background)
            FrameSetContentTexture(id, whole, screen.panelMaterial, {1, 1}, {0, 0}, 0, nullptr);
        break;
    case BENCH_BUTTON:
        if (background)
            FrameSetContentArtGrid(id, whole, screen.buttonArt.c_str(), {32, 32}, 0, 0, 0, nullptr);
        if (text)
            FrameSetContentText(id, label, -1, whole, FRAME_TEXT_CENTER | FRAME_TEXT_SINGLE_LINE, 0, 0, 0, nullptr,
                                nullptr, 6);
        break;
    case BENCH_LABEL:
        if (text)
            FrameSetContentText(id, label, -1, whole, FRAME_TEXT_SINGLE_LINE, 0, 0, 0, nullptr, nullptr, 6);
        break;
    case BENCH_NONE:
        break;
    }
    return 1;
}

// The frame system on a clock of its own over a device whose queues go to an entry that
// accepts them, the fixture font, and the screen built and drawn once.
class CBenchTickScreen {
public:
    CBenchTickScreen() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        IoInit();
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        IGrTransformResetStacks();
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchAcceptEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrDeviceSetMode(IGrDeviceGet(m_device)->m_id, GR_MODE_WINDOWED, false);
        IFrameCacheSetDevice(m_device);

        char folder[] = "/tmp/MgBenchFrTick.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        m_folder = folder;
        WriteGridArt(m_folder + "/window.tga", 0xFF405070);
        WriteGridArt(m_folder + "/button.tga", 0xFF80A0C0);
        m_screen.windowArt = Wide(m_folder + "/window.tga");
        m_screen.buttonArt = Wide(m_folder + "/button.tga");
        m_screen.panelMaterial = GrBuildColorMaterial(0xFF283848);
        m_screen.titleMaterial = GrBuildColorMaterial(0xFF6080B0);
        s_screen = &m_screen;

        const std::u16string font = Wide(std::string(MG_FONT_FIXTURES) + "/Latin16x14_0021.fnt");
        const char16_t* names[] = {font.c_str()};
        const FrameFontRange ranges[] = {{0x21, 0xA1}};
        FrameFontRegister(0, 0, 0, 0, {16, 14}, 1, names, ranges, 0);
        FrameRegisterTextStyle(0, 0, 0, 0xFFF0E0C0, nullptr);

        // The root size first, as the frame system's start sets it before the root exists.
        IFrameSetScreenSize(BENCH_SCREEN_W, BENCH_SCREEN_H);
        IFrameSetUnitsPerPixel(1);
        IFrameCreateRoot();
        Build();
        RestPointer();
        // The first ticks lay out and build everything, load the arts and grow every array
        // and queue to its steady size.
        for (unsigned i = 0; i < BENCH_WARM_TICKS; ++i) {
            Tick();
            ReadyArts();
        }
    }
    ~CBenchTickScreen() {
        IFrameDestroyRoot();
        IFrameReleaseIds();
        s_screen = nullptr;
        HandleClose(m_screen.panelMaterial);
        HandleClose(m_screen.titleMaterial);
        FrameFlushArtCache();
        IFrameFontReset();
        IFrameCacheSetDevice(nullptr);
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrDeviceForgetChoice();
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        std::filesystem::remove_all(m_folder);
    }

    // One tick as the frame system runs it: the time step's id release and frame time, then
    // the render tick's update, timers, layout, input updates, prepare, content, drawing
    // and the end of the device frame. The frame system's own handlers are reached only
    // through the pump of an interactive event context (one a process, with its window),
    // which would time the event layer too: these are the same calls in the same order.
    void Tick() {
        TimeAdvance(BENCH_TICK_MS);
        const float seconds = BENCH_TICK_MS / 1000.0f;
        IFrameReleaseIds();
        FrameTimeMsg time = {seconds, seconds};
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, (uintptr_t)&time, 0);
        uint32_t report[2] = {};
        FrameUpdateMsg update = {seconds, seconds, report};
        IFrameBroadcast(FRAME_MSG_UPDATE, (uintptr_t)&update, 0);
        IFrameTimerRun(seconds);
        FrameLayoutPass();
        IFrameMouseUpdate();
        IFrameGamepadUpdate(BENCH_TICK_MS);
        GrDeviceValidate(m_device);
        float clamped = seconds;
        IFrameBroadcast(FRAME_MSG_PREPARE, (uintptr_t)&clamped, 0);
        FrameContentTick(clamped);
        IFrameCursorUpdate();
        FrameRenderFrames(clamped);
        IFrameCursorDraw();
        IFrameBroadcast(FRAME_MSG_RENDER_DONE, 0, 0);
        GrDeviceEndFrame(m_device);
    }

    // Both arts read and applied: the ticks draw them, not their placeholders.
    bool ArtsReady() const {
        for (const std::u16string* art : {&m_screen.windowArt, &m_screen.buttonArt}) {
            HGrTexture texture = IFrameArtCacheFind(art->c_str());
            if (!texture || !IGrTextureIsReady(IGrTextureGet(texture)) || !IGrTextureGet(texture)->m_data->m_valid)
                return false;
        }
        return true;
    }

    unsigned DrawnFrames() const {
        uint32_t count;
        const uint32_t* ids;
        FrameGetDrawList(&count, &ids);
        return count;
    }

private:
    uint32_t Make(uint32_t parent, BenchKind kind, std::u16string text, Vec2 position, Vec2 size) {
        const uint32_t id = FrameCreate(parent, 0, 0, BenchScreenProc, 0, nullptr);
        if (m_screen.kinds.size() <= id) {
            m_screen.kinds.resize(id + 1, BENCH_NONE);
            m_screen.texts.resize(id + 1);
        }
        m_screen.kinds[id] = kind;
        m_screen.texts[id] = std::move(text);
        FrameSetRect(id, position, size);
        return id;
    }

    void Build() {
        unsigned serial = 0;
        for (unsigned w = 0; w < BENCH_WINDOWS; ++w) {
            const Vec2 at = {10 + (float)(w % 2) * BENCH_WINDOW_STEP_X, 10 + (float)(w / 2) * BENCH_WINDOW_STEP_Y};
            const uint32_t window = Make(0, BENCH_WINDOW, Wide("Window " + std::to_string(w)), at,
                                         {BENCH_WINDOW_W, BENCH_WINDOW_H});
            for (unsigned r = 0; r < BENCH_ROWS; ++r) {
                const uint32_t panel = Make(window, BENCH_PANEL, u"", {10, 4 + (float)r * 26}, {600, 24});
                for (unsigned l = 0; l < BENCH_LEAVES; ++l, ++serial) {
                    const bool button = l % 2 == 0;
                    Make(panel, button ? BENCH_BUTTON : BENCH_LABEL,
                         Wide((button ? "Go " : "Item ") + std::to_string(serial)), {4 + (float)l * 98, 2}, {96, 20});
                }
            }
        }
    }

    // The mouse rests over the root beside the windows, as the frame system's mouse-move
    // handler hears it: {button, flag, x, y (window fractions, y up), held, modifiers}.
    static void RestPointer() {
        const float x = 0.995f, y = 0.995f;
        uint32_t words[6] = {EVENT_BUTTON_NONE, 0, 0, 0, 0, 0};
        memcpy(&words[2], &x, 4);
        memcpy(&words[3], &y, 4);
        EventHeader header = {0, EVENT_MOUSE_MOVE, sizeof(words), nullptr, nullptr};
        IFrameMouseOnMove(&header, words);
    }

    void ReadyArts() {
        for (const std::u16string* art : {&m_screen.windowArt, &m_screen.buttonArt}) {
            if (HGrTexture texture = IFrameArtCacheFind(art->c_str()))
                IGrTexturePrepare(IGrTextureGet(texture));
        }
    }

    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    std::string m_folder;
    BenchScreen m_screen;
};

void BenchFrameTick500(benchmark::State& state) {
    CBenchTickScreen screen;
    const unsigned drawn = screen.DrawnFrames();
    if (drawn != BENCH_WIDGETS + 1 || !screen.ArtsReady()) {
        state.SkipWithError("the screen is not drawn whole");
        return;
    }
    const unsigned builds = IFrameCacheGetBuildCount(true);
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        screen.Tick();
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    if (IFrameCacheGetBuildCount(true) != builds)
        state.SkipWithError("a steady tick rebuilt the draw commands");
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_WIDGETS);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_WIDGETS);
    state.counters["frames"] = drawn;
    state.counters["models"] = IFrameCacheGetModels().Count();
    unsigned draws = 0;
    const TArray<FrameCacheCommand>& commands = IFrameCacheGetCommands();
    for (unsigned i = 0; i < commands.Count(); ++i)
        draws += commands[i].kind == FRAME_CACHE_DRAW_MODELS;
    state.counters["draws"] = draws;
    state.counters["allocs/tick"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}
BENCHMARK(BenchFrameTick500);

// The same screen as ImGui widgets: each window with 7 rows of a header text, 3 buttons and
// 3 texts on one line, all of it inside the windows so nothing is clipped away.
class CBenchImGui {
public:
    CBenchImGui() {
        IMGUI_CHECKVERSION();
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(BENCH_SCREEN_W, BENCH_SCREEN_H);
        io.DeltaTime = BENCH_TICK_MS / 1000.0f;
        unsigned char* pixels;
        int width, height;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.Fonts->SetTexID((ImTextureID)(intptr_t)1);
        unsigned serial = 0;
        for (unsigned w = 0; w < BENCH_WINDOWS; ++w) {
            m_windows.push_back("Window " + std::to_string(w));
            for (unsigned r = 0; r < BENCH_ROWS; ++r) {
                m_headers.push_back("Row " + std::to_string(w * BENCH_ROWS + r));
                for (unsigned l = 0; l < BENCH_LEAVES; ++l, ++serial)
                    m_leaves.push_back((l % 2 == 0 ? "Go " : "Item ") + std::to_string(serial));
            }
        }
    }
    ~CBenchImGui() { ImGui::DestroyContext(m_context); }

    // One frame; the vertices its draw lists hold.
    int Frame() {
        ImGui::NewFrame();
        unsigned row = 0, leaf = 0;
        for (unsigned w = 0; w < BENCH_WINDOWS; ++w) {
            const ImVec2 at(10 + (float)(w % 2) * BENCH_WINDOW_STEP_X, 10 + (float)(w / 2) * BENCH_WINDOW_STEP_Y);
            ImGui::SetNextWindowPos(at, ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(BENCH_WINDOW_W, BENCH_WINDOW_H), ImGuiCond_Always);
            ImGui::Begin(m_windows[w].c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings);
            for (unsigned r = 0; r < BENCH_ROWS; ++r, ++row) {
                ImGui::TextUnformatted(m_headers[row].c_str());
                for (unsigned l = 0; l < BENCH_LEAVES; ++l, ++leaf) {
                    ImGui::SameLine();
                    if (l % 2 == 0)
                        ImGui::Button(m_leaves[leaf].c_str());
                    else
                        ImGui::TextUnformatted(m_leaves[leaf].c_str());
                }
            }
            ImGui::End();
        }
        ImGui::Render();
        return ImGui::GetDrawData()->TotalVtxCount;
    }

private:
    ImGuiContext* m_context;
    std::vector<std::string> m_windows, m_headers, m_leaves;
};

void BenchImGuiFrame500(benchmark::State& state) {
    CBenchImGui gui;
    int vertices = 0;
    for (unsigned i = 0; i < BENCH_WARM_TICKS; ++i)
        vertices = gui.Frame();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(gui.Frame());
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_WIDGETS);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_WIDGETS);
    state.counters["vertices"] = vertices;
    state.counters["allocs/tick"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}
BENCHMARK(BenchImGuiFrame500);

const bool s_tickRatio = (BenchAddRatio("BenchFrameTick500", "BenchImGuiFrame500"), true);

}  // namespace
