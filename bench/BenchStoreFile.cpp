// The store's picture prefetch of both categories once every file is read, against
// std::unordered_map lookups of the same file ids (the ratio is the cost of the cache's own
// bookkeeping), with the heap allocations of a steady pass (none are wanted); and a steady
// store frame (backdrop springs, prefetch and the mini cart's slide) with its allocations;
// the skill list of the largest pack built and every name delivered, against std::stable_sort
// of the same records; and the category view built with its tiles and both details pages and
// torn down, against as many plain frames made and destroyed.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextFileLoader.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Download/DnApi.h"
#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Store/StoreCategoryPage.h"
#include "Client/Ui/Store/StoreFile.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/Store/StoreShopReply.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Client/Ui/Store/StoreSkillList.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StoreNavBar.h"
#include "Client/Ui/Store/StoreScene.h"
#include "Client/Ui/Store/StoreShopCart.h"

#include "bench/BenchAlloc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <math.h>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <thread>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// String files that are never there yet: the bar's captions stay undecoded.
class CNoStringFiles : public CTextFileLoader {
public:
    uint32_t GetArchiveFileId(const char16_t*) override { return 0; }
    void* Open(const char16_t*) override { return nullptr; }
    bool IsReadDone(void*) override { return false; }
    const uint8_t* ReadAll(void*, unsigned* bytes) override {
        *bytes = 0;
        return nullptr;
    }
    void ReleaseData(void*, const uint8_t*) override {}
    void Close(void*) override {}
};
CNoStringFiles s_noFiles;

// Every picture of both categories in an archive of the bench's own, all read once.
class StoreFiles {
public:
    // The store locale reads the text language of a property context.
    StoreFiles() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        IoInit();
        DownloadSetMode(false);
        m_folder = std::filesystem::temp_directory_path() / ("BenchStoreFile." + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        std::string name = (m_folder / "Tn.dat").string();
        std::u16string path(name.begin(), name.end());
        m_archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        if (!m_archive)
            return;
        FileSetDefaultArchive(m_archive);
        for (unsigned category = 0; category < 2 && category < ConstStoreGetCategoryCount(); ++category) {
            const ConstStoreCategory& rows = *ConstStoreGetCategory(category);
            m_categories.push_back(rows);
            for (uint32_t slot = rows.first; slot <= rows.last; ++slot) {
                const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
                for (uint32_t id : {item->picture, item->previewFiles[0], item->previewFiles[1], item->previewFiles[2]})
                    if (id && !m_ids.count(id)) {
                        m_ids[id] = id;
                        if (HFile file = FileOpenId(id, FILE_OPEN_WRITE, nullptr)) {
                            FileWrite(file, "picture", 7);
                            HandleClose(file);
                        }
                    }
            }
        }
        FileArchiveWaitCommitted(m_archive);
        // The archive is set on the default context; the rest runs on the bench's own.
        PropContextSet(m_context);
        // Its own clock, for when contexts run on their own time (the preferences read it).
        TimeSetRealTime(133000000000000000ull, 0);
        TextSetDownloadFunc([](uint32_t) {}, 131072);
        TextSetFileLoader(&s_noFiles);
        const char16_t* paths[] = {u"BenchStrings"};
        TextSetLanguageFiles(0, 1, paths);
        TextSetLanguage(0);
        // The first passes open the files and poll them until read.
        for (int pass = 0; pass < 2000 && !AllReady(); ++pass)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StoreFiles() {
        StoreFileFreeAll();
        PropContextSet(nullptr);
        if (m_archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(m_archive);
        }
        std::filesystem::remove_all(m_folder);
        PropContextDestroy(m_context);
    }
    bool AllReady() {
        Prefetch();
        for (const auto& entry : m_ids)
            if (!StoreFileRequest(entry.first, false))
                return false;
        return true;
    }
    void Prefetch() {
        for (const ConstStoreCategory& rows : m_categories)
            StoreFilePrefetch(rows);
    }
    bool Ok() const { return m_archive && !m_ids.empty(); }

    PropContext* m_context;
    std::filesystem::path m_folder;
    HArchive m_archive = nullptr;
    std::vector<ConstStoreCategory> m_categories;
    std::unordered_map<uint32_t, uint32_t> m_ids;
};

StoreFiles& Files() {
    static StoreFiles s_files;
    return s_files;
}

// The same rows walked, with each file id looked up in a std::unordered_map.
uint64_t MapPass(const StoreFiles& files, uint32_t locale) {
    uint64_t found = 0;
    for (const ConstStoreCategory& rows : files.m_categories)
        for (uint32_t slot = rows.first; slot <= rows.last; ++slot) {
            const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
            if (item->locale != 0 && item->locale != locale)
                continue;
            for (uint32_t id : {item->picture, item->previewFiles[0], item->previewFiles[1], item->previewFiles[2]})
                if (id)
                    found += files.m_ids.count(id);
        }
    return found;
}

void BenchStorePrefetch(benchmark::State& state) {
    StoreFiles& files = Files();
    if (!files.Ok()) {
        state.SkipWithError("no archive");
        return;
    }
    uint64_t allocs = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        files.Prefetch();
        allocs += BenchAllocCount() - before;
    }
    double cache = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The baseline in the same run, as many passes.
    uint32_t locale = StoreGetLocale();
    uint64_t found = 0;
    auto mapStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        found += MapPass(files, locale);
        benchmark::ClobberMemory();
    }
    double map = std::chrono::duration<double>(std::chrono::steady_clock::now() - mapStart).count();
    benchmark::DoNotOptimize(found);
    state.counters["vsUnorderedMap"] = map > 0 ? cache / map : 0;
    state.counters["allocs/pass"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}
BENCHMARK(BenchStorePrefetch);

// One steady frame of the start page's backdrop and navigation bar: the springs advanced, the
// pictures prefetched and the mini cart sliding (turned round whenever it settles), drawing
// aside.
void BenchStoreSteadyFrame(benchmark::State& state) {
    StoreFiles& files = Files();
    if (!files.Ok()) {
        state.SkipWithError("no archive");
        return;
    }
    IFrameSetScreenSize(1280, 1024);
    IFrameSetUnitsPerPixel(1);
    IFrameCreateRoot();
    uint32_t bar = FrameCreate(0, 0, 13, StoreNavBarProc, 0, nullptr);
    FrameSetRect(bar, {100, 20}, {600, 32});
    uint32_t cart = FrameGetChild(bar, STORE_NAVBAR_CHILD_CART);
    StoreScene scene;
    StoreSceneUpdate(&scene, STORE_STATE_DISPLAY, 7);
    float dt = 1.0f / 60;
    auto frame = [&] {
        StoreSceneAdvance(&scene, dt);
        StoreScenePrefetch(STORE_STATE_DISPLAY);
        IFrameSendMessage(IFrameGet(bar), FRAME_MSG_PREPARE, (uintptr_t)&dt, 0);
        float current = 0, target = 0, velocity = 0;
        IStoreNavBarGetSlide(bar, &current, &target, &velocity);
        if (fabsf(current - target) < 0.01f)
            FrameNotify(cart, FRAME_NOTIFY_EX, 0, 0);
    };
    // Warm: every queue and array at its steady size.
    for (int i = 0; i < 600; ++i)
        frame();
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        frame();
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    benchmark::DoNotOptimize(scene.colour.current[0]);
    FrameDestroy(bar);
    IFrameDestroyRoot();
    IFrameReleaseIds();
}
BENCHMARK(BenchStoreSteadyFrame);

// A skill table of the bench's own: 30 skills for each profession of campaign 3 and 10 core
// skills each, named in an order the sort must turn round.
struct SkillWorld {
    SkillWorld() : rows(SKILLS, ConstSkillData{}) {
        uint32_t id = 1;
        for (uint32_t p = 0; p < STORE_SKILL_PROFESSIONS; ++p)
            for (uint32_t campaign : {0u, 3u})
                for (uint32_t k = 0; k < (campaign ? 30u : 10u); ++k, ++id) {
                    rows[id].id = id;
                    rows[id].chapter = campaign;
                    rows[id].profession = (uint8_t)p;
                    rows[id].group = 1;
                    std::u16string name = u"Skill ";
                    name += (char16_t)(u'z' - id % 26);
                    name += (char16_t)(u'a' + id % 7);
                    names[id] = name;
                }
    }
    std::vector<ConstSkillData> rows;
    std::unordered_map<uint32_t, std::u16string> names;
};

void BenchStoreSkillList(benchmark::State& state) {
    static SkillWorld world;
    CharCliSkillSetTable(world.rows.data(), SKILLS);
    StoreSkillListModel model;
    auto deliver = [&] {
        for (unsigned g = 0; g < STORE_SKILL_GROUPS; ++g) {
            const uint32_t c = g / STORE_SKILL_PROFESSIONS, p = g % STORE_SKILL_PROFESSIONS;
            // The records move as groups complete: deliver by id from a copy of the ids.
            std::vector<uint32_t> ids;
            for (const StoreSkillRecord& record : model.records[g])
                ids.push_back(record.skillId);
            for (uint32_t id : ids)
                StoreSkillListNameArrived(&model, c << 24 | p << 16 | id, world.names[id].c_str());
        }
    };
    uint64_t groups = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        StoreSkillCounts counts = StoreSkillListBuild(&model, 29);
        deliver();
        groups += counts.a + counts.b;
    }
    double list = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The baseline: the same records, named, sorted by name with std::stable_sort.
    std::vector<std::vector<StoreSkillRecord>> named;
    for (const std::vector<StoreSkillRecord>& records : model.records)
        if (!records.empty())
            named.push_back(records);
    auto sortStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        for (const std::vector<StoreSkillRecord>& records : named) {
            std::vector<StoreSkillRecord> copy = records;
            std::reverse(copy.begin(), copy.end());
            std::stable_sort(copy.begin(), copy.end(), [](const StoreSkillRecord& a, const StoreSkillRecord& b) {
                return std::u16string_view(a.name) < std::u16string_view(b.name);
            });
            benchmark::DoNotOptimize(copy.data());
        }
        benchmark::ClobberMemory();
    }
    double sort = std::chrono::duration<double>(std::chrono::steady_clock::now() - sortStart).count();
    benchmark::DoNotOptimize(groups);
    state.counters["vsStableSort"] = sort > 0 ? list / sort : 0;
    state.counters["skills"] = state.iterations() ? (double)groups / (double)state.iterations() : 0;
    CharCliSkillSetTable(nullptr, 0);
}
BENCHMARK(BenchStoreSkillList);

// Every row priced in currency 1: the cart the view's pages find through the store's
// broadcast, and the category they are told.
StoreShopCart s_cart;
uint32_t s_category = 1;
void AnswerCart(void*, uint32_t, uintptr_t, uintptr_t lparam) {
    if (lparam)
        *(StoreShopCart**)lparam = &s_cart;
}
void AnswerCategory(void*, uint32_t, uintptr_t, uintptr_t lparam) {
    if (lparam)
        *(uint32_t*)lparam = s_category;
}
void PriceEveryRow() {
    StoreShopCartInit(&s_cart);
    StoreCatalogReply reply = {};
    reply.currency = 1;
    for (uint32_t row = 0; row < STORE_ITEMS && reply.itemCount < NET_SHOP_CATALOG_SLOTS; ++row) {
        const uint32_t code = StoreItemGetProductCode(row);
        bool listed = false;
        for (uint32_t i = 0; i < reply.itemCount; ++i)
            listed = listed || reply.productCode[i] == code;
        if (listed)
            continue;
        reply.productCode[reply.itemCount] = code;
        reply.price[1][reply.itemCount] = 9.99f;
        ++reply.itemCount;
    }
    StoreShopCartSetPrices(&s_cart, reply);
}

uint32_t CountFrames(uint32_t parent) {
    uint32_t count = 1;
    for (uint32_t child = FrameGetRelative(parent, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(parent, FRAME_RELATION_NEXT_SIBLING, child))
        count += CountFrames(child);
    return count;
}

class CPlainFrame : public CCtlInstance {};

// The category view as the store shows it: made, told its category, ticked until its tiles
// are listed and its front details page shows a row, then destroyed.
uint32_t BuildCategoryView(uint32_t root, float dt) {
    uint32_t view = FrameCreate(root, 0, 0, StoreCategoryViewProc, 0, nullptr);
    FrameSetRect(view, {0, 0}, {1024, 768});
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, s_category, 0);
    for (int i = 0; i < 3; ++i) {
        FrameLayoutPass();
        IFrameBroadcast(FRAME_MSG_PREPARE, (uintptr_t)&dt, 0);
    }
    return view;
}

void BenchStoreCategoryView(benchmark::State& state) {
    StoreFiles& files = Files();
    if (!files.Ok()) {
        state.SkipWithError("no archive");
        return;
    }
    // The details pages' dialog chrome reads its keys in the preferences.
    PrefInit();
    IFrameSetScreenSize(1280, 1024);
    IFrameSetUnitsPerPixel(1);
    IFrameCreateRoot();
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    PriceEveryRow();
    FrameRegisterMessage(STORE_MSG_GET_CART, AnswerCart, nullptr);
    FrameRegisterMessage(STORE_MSG_GET_CATEGORY, AnswerCategory, nullptr);
    const float dt = 1.0f / 60;
    uint32_t probe = BuildCategoryView(root, dt);
    const uint32_t frames = CountFrames(probe);
    const uint32_t panel = FrameGetChild(probe, STORE_VIEW_CHILD_PANEL);
    const uint32_t list = IStoreCategoryPageGetList(panel);
    uint32_t front = 0, row = 0;
    float target = 0;
    const bool shown = IStoreCategoryViewGet(probe, &front, &row, &target) && row != STORE_VIEW_ROW_NONE;
    const bool listed = list && CountFrames(list) > 1;
    FrameDestroy(probe);
    if (!shown || !listed) {
        state.SkipWithError("the view listed nothing");
    } else {
        auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            FrameDestroy(BuildCategoryView(root, dt));
        double view = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The baseline in the same run: as many plain frames under one, made and destroyed.
        auto plainStart = std::chrono::steady_clock::now();
        for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
            uint32_t top = FrameCreate(root, 0, 0, CtlInstanceProc<CPlainFrame>, 0, nullptr);
            for (uint32_t f = 1; f < frames; ++f)
                FrameCreate(top, 0, f, CtlInstanceProc<CPlainFrame>, 0, nullptr);
            FrameLayoutPass();
            FrameDestroy(top);
        }
        double plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - plainStart).count();
        state.counters["vsPlainFrames"] = plain > 0 ? view / plain : 0;
        state.counters["frames"] = frames;
    }
    FrameUnregisterMessage(STORE_MSG_GET_CATEGORY, AnswerCategory, nullptr);
    FrameUnregisterMessage(STORE_MSG_GET_CART, AnswerCart, nullptr);
    IStoreShopResetPrices();
    IFrameDestroyRoot();
    IFrameReleaseIds();
    PrefShutdown();
}
BENCHMARK(BenchStoreCategoryView);

}  // namespace
