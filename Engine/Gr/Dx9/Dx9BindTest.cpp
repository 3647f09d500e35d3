#include "Engine/Gr/Dx9/Dx9Bind.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9Adapter.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"
#include "Tests/Support/TestSupport.h"

#include <memory>
#include <string>

namespace {

D3d9StandInConfig OneAdapter() {
    D3d9StandInConfig config;
    config.adapters.push_back(
        D3d9StandInAdapterFixture(0x10DE, 0x0400, D3d9StandInDriverVersion(6, 14, 11, 6921), "Bind Adapter"));
    return config;
}

class Dx9BindTest : public ::testing::Test {
protected:
    void TearDown() override {
        Dx9BindShutdown();
        m_standIn.reset();
    }
    CD3d9StandIn& StandIn(D3d9StandInConfig config = OneAdapter()) {
        m_standIn.reset();
        m_standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        return *m_standIn;
    }
    // The calls on the libraries and on the objects the binding holds.
    std::vector<std::string> BindingCalls() const {
        std::vector<std::string> texts;
        for (const D3d9StandInCall& call : m_standIn->Calls())
            if (call.object.find(".dll") != std::string::npos || call.method == "Release")
                texts.push_back(call.Text());
        return texts;
    }

    std::unique_ptr<CD3d9StandIn> m_standIn;
};

}  // namespace

// Without the stand-in nothing registers "d3d9.dll", as in the program.
TEST_F(Dx9BindTest, WithoutTheLibraryNothingLoads) {
    EXPECT_EQ(Dx9BindGet(), nullptr);
    EXPECT_EQ(Dx9BindAcquire(), 0u);
    Dx9BindRelease();
    Dx9Adapter record;
    EXPECT_EQ(Dx9CopyAdapter(0, &record), 0u);
}

TEST_F(Dx9BindTest, AProbeLoadsWithoutAReferenceAndTheLastReleaseUnloads) {
    CD3d9StandIn& standIn = StandIn();
    IDirect3D9* d3d = Dx9BindGet();
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(standIn.Name(d3d), "d3d1");
    Dx9Adapter record;
    EXPECT_EQ(Dx9CopyAdapter(0, &record), 1u);
    EXPECT_EQ(Dx9BindGet(), d3d);
    // The first context's acquire does not load again.
    EXPECT_EQ(Dx9BindAcquire(), 1u);
    EXPECT_EQ(Dx9BindAcquire(), 1u);
    EXPECT_EQ(standIn.CallCount("Direct3DCreate9"), 1u);
    Dx9BindRelease();
    EXPECT_EQ(standIn.LiveObjects(), (std::vector<std::string>{"d3d1", "dxgi1"}));
    Dx9BindRelease();
    EXPECT_EQ(BindingCalls(),
              (std::vector<std::string>{"d3d9.dll.Open()", "d3d9.dll.GetExport(Direct3DCreate9)",
                                        "d3d9.dll.Direct3DCreate9(32 -> d3d1)", "dxgi.dll.Open()",
                                        "dxgi.dll.GetExport(CreateDXGIFactory)", "dxgi.dll.CreateDXGIFactory( -> dxgi1)",
                                        "dxgiadapter1.Release()", "d3d1.Release()", "d3d9.dll.Close()",
                                        "dxgi1.Release()", "dxgi.dll.Close()"}));
    EXPECT_TRUE(standIn.LiveObjects().empty());
    EXPECT_EQ(Dx9CopyAdapter(0, &record), 0u);
    EXPECT_TRUE(standIn.Misuse().empty());
}

// The reference is counted whether or not the load worked; its release unloads nothing.
TEST_F(Dx9BindTest, AnAcquireThatFailsToLoadStillCounts) {
    D3d9StandInConfig config = OneAdapter();
    config.hasD3d9 = false;
    CD3d9StandIn& standIn = StandIn(config);
    EXPECT_EQ(Dx9BindAcquire(), 0u);
    EXPECT_EQ(Dx9BindGet(), nullptr);
    Dx9BindRelease();
    EXPECT_EQ(standIn.CallTexts(), (std::vector<std::string>{"d3d9.dll.Open()", "d3d9.dll.Open()"}));
}

// A library without a Direct3D object stays open; the next need asks for the object again.
TEST_F(Dx9BindTest, ANullDirect3DObjectLeavesTheBindingUnloaded) {
    D3d9StandInConfig config = OneAdapter();
    config.direct3DCreateFails = true;
    CD3d9StandIn& standIn = StandIn(config);
    EXPECT_EQ(Dx9BindGet(), nullptr);
    EXPECT_EQ(Dx9BindAcquire(), 0u);
    standIn.Config().direct3DCreateFails = false;
    EXPECT_NE(Dx9BindGet(), nullptr);
    Dx9BindRelease();
    EXPECT_EQ(standIn.CallCount("Open"), 2u) << "d3d9.dll once, dxgi.dll once";
    EXPECT_EQ(standIn.CallCount("Direct3DCreate9"), 3u);
    EXPECT_EQ(standIn.CallCount("Close"), 2u);
}

TEST_F(Dx9BindTest, DxgiIsNotTriedAgainOnceItFailed) {
    struct Case {
        const char* name;
        bool hasDxgi;
        bool factoryFails;
        unsigned dxgiCloses;
    } cases[] = {
        {"no library", false, false, 0},
        {"no factory", true, true, 1},
    };
    for (const Case& c : cases) {
        D3d9StandInConfig config = OneAdapter();
        config.hasDxgi = c.hasDxgi;
        config.dxgiFactoryFails = c.factoryFails;
        config.ddrawVideoMemory = 100u << 20;
        CD3d9StandIn& standIn = StandIn(config);
        for (unsigned load = 0; load < 3; ++load) {
            EXPECT_EQ(Dx9BindAcquire(), 1u) << c.name;
            Dx9Adapter record;
            ASSERT_EQ(Dx9CopyAdapter(0, &record), 1u);
            EXPECT_EQ(record.videoMemory, 100u << 20) << c.name << ": from DirectDraw";
            Dx9BindRelease();
        }
        EXPECT_EQ(standIn.CallTexts("Open"),
                  (std::vector<std::string>{"d3d9.dll.Open()", "dxgi.dll.Open()", "ddraw.dll.Open()",
                                            "d3d9.dll.Open()", "ddraw.dll.Open()", "d3d9.dll.Open()",
                                            "ddraw.dll.Open()"}))
            << c.name;
        EXPECT_EQ(standIn.CallCount("CreateDXGIFactory"), c.factoryFails ? 1u : 0u) << c.name;
        unsigned dxgiCloses = 0;
        for (const std::string& text : standIn.CallTexts("Close"))
            dxgiCloses += text == "dxgi.dll.Close()";
        EXPECT_EQ(dxgiCloses, c.dxgiCloses) << c.name;
        Dx9BindShutdown();
    }
}

// An exception inside the load is logged; the object and library are forgotten, not
// released, and the next need loads afresh.
TEST_F(Dx9BindTest, AnExceptionDuringTheLoadIsCaught) {
    CD3d9StandIn& standIn = StandIn();
    standIn.Fail("GetAdapterCount", 1, D3D_OK, true);
    LogQueue* log = LogQueueCreate(0);
    EXPECT_EQ(Dx9BindGet(), nullptr);
    int severity;
    const char16_t* text = LogQueueRead(log, &severity);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"Direct3D9 initialization exception caught");
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    LogQueueDestroy(log);
    EXPECT_EQ(standIn.CallCount("Close"), 0u);
    EXPECT_EQ(standIn.LiveObjects(), (std::vector<std::string>{"d3d1", "dxgi1"}));

    IDirect3D9* d3d = Dx9BindGet();
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(standIn.Name(d3d), "d3d2");
    Dx9Adapter record;
    EXPECT_EQ(Dx9CopyAdapter(0, &record), 1u);
    EXPECT_EQ(standIn.CallCount("Open"), 3u) << "d3d9.dll twice, dxgi.dll once";
}

TEST_F(Dx9BindTest, MisuseStops) {
    EXPECT_ASSERT(Dx9BindRelease(), "m_refCount");
    EXPECT_ASSERT(
        {
            Dx9BindAcquire();
            Dx9BindShutdown();
        },
        "!m_refCount");
}

TEST_F(Dx9BindTest, AFailedCallStopsWithItsResultAndPosition) {
    // Success codes other than 0 pass too.
    DX9_CHECK(D3D_OK);
    DX9_CHECK(1);
    EXPECT_EXIT(DX9_CHECK(D3DERR_DEVICELOST), ::testing::ExitedWithCode(1),
                TestAssertPattern("!FAILED(result), result = 0x88760868") + "Dx9BindTest\\.cpp\\(");
    EXPECT_EXIT(Dx9FailStop(E_FAIL, "Caller.cpp", 12), ::testing::ExitedWithCode(1),
                TestAssertPattern("!FAILED(result), result = 0x80004005") + "Caller\\.cpp\\(12\\)");
}
