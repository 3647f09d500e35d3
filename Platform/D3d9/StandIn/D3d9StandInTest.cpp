#include "Platform/D3d9/StandIn/D3d9StandIn.h"

#include "Platform/Loader/Loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string.h>

namespace {

D3d9StandInConfig OneAdapter() {
    D3d9StandInConfig config;
    config.adapters.push_back(
        D3d9StandInAdapterFixture(0x10DE, 0x0400, D3d9StandInDriverVersion(6, 14, 11, 6921), "Stand-in Adapter"));
    return config;
}

D3DPRESENT_PARAMETERS Windowed(uint32_t width, uint32_t height) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    return params;
}

D3DPRESENT_PARAMETERS FullScreen(uint32_t width, uint32_t height, uint32_t refresh) {
    D3DPRESENT_PARAMETERS params = Windowed(width, height);
    params.Windowed = 0;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.FullScreen_RefreshRateInHz = refresh;
    return params;
}

struct Vertex {
    float x, y, z;
    uint32_t color;
};
constexpr uint32_t VERTEX_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

class D3d9StandInTest : public ::testing::Test {
protected:
    D3d9StandInTest() : m_standIn(OneAdapter()) {}
    ~D3d9StandInTest() override { LoaderClose(m_library); }

    IDirect3D9* D3d() {
        if (!m_d3d) {
            m_library = LoaderOpen("d3d9.dll");
            auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(m_library, "Direct3DCreate9"));
            m_d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        }
        return m_d3d;
    }
    HRESULT Create(uint32_t behavior, D3DPRESENT_PARAMETERS params, IDirect3DDevice9** device = nullptr) {
        IDirect3DDevice9* made = nullptr;
        HRESULT result = D3d()->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, behavior, &params, &made);
        if (device)
            *device = made;
        return result;
    }
    IDirect3DDevice9* Device(D3DPRESENT_PARAMETERS params = Windowed(640, 480)) {
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(Create(D3DCREATE_HARDWARE_VERTEXPROCESSING, params, &device), D3D_OK);
        return device;
    }
    IDirect3DVertexBuffer9* VertexBuffer(IDirect3DDevice9* device, const std::vector<Vertex>& vertices) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        uint32_t bytes = (uint32_t)(vertices.size() * sizeof(Vertex));
        EXPECT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
        void* data;
        EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        memcpy(data, vertices.data(), bytes);
        buffer->Unlock();
        return buffer;
    }
    IDirect3DIndexBuffer9* IndexBuffer(IDirect3DDevice9* device, const std::vector<uint16_t>& indices) {
        IDirect3DIndexBuffer9* buffer = nullptr;
        uint32_t bytes = (uint32_t)(indices.size() * 2);
        EXPECT_EQ(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer),
                  D3D_OK);
        void* data;
        EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        memcpy(data, indices.data(), bytes);
        buffer->Unlock();
        return buffer;
    }

    CD3d9StandIn m_standIn;
    HLoaderModule m_library = nullptr;
    IDirect3D9* m_d3d = nullptr;
};

}  // namespace

TEST_F(D3d9StandInTest, LibrariesOpenAsConfiguredAndEveryCallIsRecorded) {
    m_standIn.Config().hasDxgi = false;
    EXPECT_EQ(LoaderOpen("dxgi.dll"), nullptr);
    HLoaderModule ddraw = LoaderOpen("ddraw.dll");
    ASSERT_NE(ddraw, nullptr);
    auto createDraw = reinterpret_cast<PFN_DirectDrawCreate>(LoaderGetExport(ddraw, "DirectDrawCreate"));
    ASSERT_NE(createDraw, nullptr);
    EXPECT_EQ(LoaderGetExport(ddraw, "Direct3DCreate9"), nullptr);
    m_standIn.Config().ddrawVideoMemory = 96u << 20;
    IDirectDraw7* directDraw = nullptr;
    ASSERT_EQ(createDraw(&directDraw), D3D_OK);
    DDSCAPS2 caps = {DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, 0, 0, 0};
    uint32_t total = 0;
    EXPECT_EQ(directDraw->GetAvailableVidMem(&caps, &total, nullptr), D3D_OK);
    EXPECT_EQ(total, 96u << 20);
    EXPECT_EQ(directDraw->Release(), 0u);
    LoaderClose(ddraw);

    m_library = LoaderOpen("d3d9.dll");
    auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(m_library, "Direct3DCreate9"));
    EXPECT_EQ(create(31), nullptr);
    IDirect3D9* d3d = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_EQ(m_standIn.CallTexts(),
              (std::vector<std::string>{"dxgi.dll.Open()", "ddraw.dll.Open()", "ddraw.dll.GetExport(DirectDrawCreate)",
                                        "ddraw.dll.GetExport(Direct3DCreate9)", "ddraw.dll.DirectDrawCreate( -> ddraw1)",
                                        "ddraw1.GetAvailableVidMem(0x10002000)", "ddraw1.Release()", "ddraw.dll.Close()",
                                        "d3d9.dll.Open()", "d3d9.dll.GetExport(Direct3DCreate9)",
                                        "d3d9.dll.Direct3DCreate9(31)", "d3d9.dll.Direct3DCreate9(32 -> d3d1)",
                                        "d3d1.GetAdapterCount()"}));
    EXPECT_EQ(m_standIn.Calls()[0].result, E_FAIL);
    EXPECT_EQ(m_standIn.LiveObjects(), std::vector<std::string>{"d3d1"});
}

TEST_F(D3d9StandInTest, TheFailureHookAnswersTheNextCallsOfAMethod) {
    D3DADAPTER_IDENTIFIER9 identifier;
    m_standIn.Fail("GetAdapterIdentifier", 2, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(D3d()->GetAdapterIdentifier(0, 0, &identifier), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(D3d()->GetAdapterIdentifier(0, 0, &identifier), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(D3d()->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_STREQ(identifier.Description, "Stand-in Adapter");

    // One object's method only, and hooks that queue up.
    m_standIn.Fail("d3d2.GetDeviceCaps", 1, E_FAIL);
    m_standIn.Fail("GetDeviceCaps", 1, D3DERR_INVALIDCALL);
    D3DCAPS9 caps;
    EXPECT_EQ(D3d()->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3d()->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);

    m_standIn.Fail("GetAdapterCount", 1, D3D_OK, true);
    EXPECT_THROW(D3d()->GetAdapterCount(), D3d9StandInException);
    EXPECT_TRUE(m_standIn.Calls().back().threw);
    EXPECT_EQ(D3d()->GetAdapterCount(), 1u);
}

TEST_F(D3d9StandInTest, DeviceCreationFollowsTheAdapter) {
    constexpr uint32_t HW = D3DCREATE_HARDWARE_VERTEXPROCESSING, SW = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    struct Case {
        const char* name;
        uint32_t behavior;
        D3DPRESENT_PARAMETERS params;
        std::function<void(D3d9StandInAdapter&)> adapter;
        HRESULT result;
    };
    auto multi = [](uint32_t type, uint32_t quality, uint32_t flags) {
        D3DPRESENT_PARAMETERS params = Windowed(640, 480);
        params.MultiSampleType = type;
        params.MultiSampleQuality = quality;
        params.Flags = flags;
        return params;
    };
    auto refuseD24S8 = [](D3d9StandInAdapter& a) {
        a.checkFormat = [](uint32_t, uint32_t, uint32_t format) {
            return format == D3DFMT_D24S8 ? D3DERR_NOTAVAILABLE : D3D_OK;
        };
    };
    D3DPRESENT_PARAMETERS d16 = Windowed(640, 480);
    d16.AutoDepthStencilFormat = D3DFMT_D16;
    D3DPRESENT_PARAMETERS windowedRefresh = Windowed(640, 480);
    windowedRefresh.FullScreen_RefreshRateInHz = 60;
    const Case cases[] = {
        {"hardware pure device", HW | D3DCREATE_PUREDEVICE, Windowed(640, 480), nullptr, D3D_OK},
        {"software processing", SW, Windowed(640, 480), nullptr, D3D_OK},
        {"a pure device needs hardware processing", SW | D3DCREATE_PUREDEVICE, Windowed(640, 480), nullptr,
         D3DERR_INVALIDCALL},
        {"two kinds of processing", SW | HW, Windowed(640, 480), nullptr, D3DERR_INVALIDCALL},
        {"hardware processing without transform and lighting", HW, Windowed(640, 480),
         [](D3d9StandInAdapter& a) { a.caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT; }, D3DERR_INVALIDCALL},
        {"no capabilities", SW, Windowed(640, 480), [](D3d9StandInAdapter& a) { a.capsFail = true; },
         D3DERR_NOTAVAILABLE},
        {"a window of width 0", HW, Windowed(0, 480), nullptr, D3DERR_INVALIDCALL},
        {"a windowed refresh rate", HW, windowedRefresh, nullptr, D3DERR_INVALIDCALL},
        {"an enumerated full-screen mode", HW, FullScreen(1024, 768, 75), nullptr, D3D_OK},
        {"a full-screen mode at any rate", HW, FullScreen(1024, 768, 0), nullptr, D3D_OK},
        {"a refresh rate the mode lacks", HW, FullScreen(1024, 768, 85), nullptr, D3DERR_INVALIDCALL},
        {"a size no mode has", HW, FullScreen(1000, 700, 0), nullptr, D3DERR_INVALIDCALL},
        {"four samples", HW, multi(4, 0, 0), nullptr, D3D_OK},
        {"a quality beyond the levels", HW, multi(4, 1, 0), nullptr, D3DERR_INVALIDCALL},
        {"eight samples", HW, multi(8, 0, 0), nullptr, D3DERR_INVALIDCALL},
        {"a lockable multisampled back buffer", HW, multi(2, 0, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER), nullptr,
         D3DERR_INVALIDCALL},
        {"a refused depth format", HW, Windowed(640, 480), refuseD24S8, D3DERR_INVALIDCALL},
        {"the other depth format", HW, d16, refuseD24S8, D3D_OK},
    };
    for (const Case& c : cases) {
        D3d9StandInAdapter saved = m_standIn.Config().adapters[0];
        if (c.adapter)
            c.adapter(m_standIn.Config().adapters[0]);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(Create(c.behavior, c.params, &device), c.result) << c.name;
        EXPECT_EQ(device != nullptr, c.result == D3D_OK) << c.name;
        if (device)
            device->Release();
        m_standIn.Config().adapters[0] = saved;
    }
}

TEST_F(D3d9StandInTest, ANewDeviceResolvesItsSettingsAndStartsClean) {
    D3DPRESENT_PARAMETERS params = Windowed(320, 200);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3d()->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    EXPECT_EQ(params.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(params.BackBufferCount, 1u);
    const D3d9StandInDeviceState& state = m_standIn.DeviceState(0);
    EXPECT_EQ(state.params.BackBufferWidth, 320u);
    EXPECT_EQ(m_standIn.SurfaceDesc(state.backBuffer).Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(m_standIn.SurfaceDesc(state.autoDepthStencil).Format, D3DFMT_D24S8);
    EXPECT_EQ(state.renderTarget, state.backBuffer);
    EXPECT_EQ(state.depthStencil, state.autoDepthStencil);
    EXPECT_EQ(state.viewport.Width, 320u);
    EXPECT_EQ(state.viewport.Height, 200u);
    EXPECT_EQ(state.gammaRamp.green[255], 0xFFFF);

    D3DDISPLAYMODE mode;
    EXPECT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    // Dialogs need a lockable full-screen back buffer.
    EXPECT_EQ(device->SetDialogBoxMode(1), D3DERR_INVALIDCALL);
    D3DPRESENT_PARAMETERS full = FullScreen(1024, 768, 0);
    full.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(device->Reset(&full), D3D_OK);
    EXPECT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.RefreshRate, 60u);
    EXPECT_EQ(device->SetDialogBoxMode(1), D3D_OK);
    EXPECT_TRUE(state.dialogBoxMode);
}

// Reset refuses while anything of the default pool is held, and the device stays lost
// until a reset succeeds.
TEST_F(D3d9StandInTest, ResetNeedsTheDefaultPoolReleased) {
    IDirect3DDevice9* device = Device();
    IDirect3DTexture9* target = nullptr;
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    device->SetRenderState(7, 0);

    D3DPRESENT_PARAMETERS params = Windowed(800, 600);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    target->Release();
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    back->Release();
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const D3d9StandInDeviceState& state = m_standIn.DeviceState(0);
    EXPECT_TRUE(state.renderStates.empty());
    EXPECT_EQ(m_standIn.SurfaceDesc(state.backBuffer).Width, 800u);

    // A present that reports the loss, and a loss the test raises.
    m_standIn.Fail("Present", 1, D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    m_standIn.SetDeviceLost(0);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(state.presents, 1u);
    managed->Release();
}

TEST_F(D3d9StandInTest, DrawsCheckStridesVerticesAndIndices) {
    IDirect3DDevice9* device = Device();
    IDirect3DVertexBuffer9* vertices = VertexBuffer(device, std::vector<Vertex>(4));
    IDirect3DIndexBuffer9* indices = IndexBuffer(device, {0, 1, 2, 2, 1, 3});
    IDirect3DSurface9* smallDepth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, 0, 0, 1, &smallDepth), D3D_OK);
    IDirect3DTexture9* staging = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);

    auto ready = [&] {
        device->SetFVF(VERTEX_FVF);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
        device->SetIndices(indices);
        device->SetTexture(0, nullptr);
        device->SetDepthStencilSurface(m_standIn.DeviceState(0).autoDepthStencil);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<HRESULT()> draw;
        HRESULT result;
    };
    const Case cases[] = {
        {"one triangle", nullptr, [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, D3D_OK},
        {"the last three vertices", nullptr, [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1); }, D3D_OK},
        {"a vertex past the buffer", nullptr, [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); },
         D3DERR_INVALIDCALL},
        {"a strip over all four", nullptr, [&] { return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }, D3D_OK},
        {"a stride the format does not have", [&] { device->SetStreamSource(0, vertices, 0, 20); },
         [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, D3DERR_INVALIDCALL},
        {"no vertex format", [&] { device->SetVertexDeclaration(nullptr); },
         [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, D3DERR_INVALIDCALL},
        {"no stream", [&] { device->SetStreamSource(0, nullptr, 0, 0); },
         [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, D3DERR_INVALIDCALL},
        {"two indexed triangles", nullptr, [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2); },
         D3D_OK},
        {"an index beyond the vertex count", nullptr,
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2); }, D3DERR_INVALIDCALL},
        {"an index below the minimum", nullptr,
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, 3, 0, 2); }, D3DERR_INVALIDCALL},
        {"a base vertex past the buffer", nullptr,
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2); }, D3DERR_INVALIDCALL},
        {"indices past the buffer", nullptr,
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2); }, D3DERR_INVALIDCALL},
        {"no indices", [&] { device->SetIndices(nullptr); },
         [&] { return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2); }, D3DERR_INVALIDCALL},
        {"a locked vertex buffer",
         [&] {
             void* data;
             vertices->Lock(0, 0, &data, 0);
         },
         [&] {
             HRESULT result = device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
             vertices->Unlock();
             return result;
         },
         D3DERR_INVALIDCALL},
        {"a system-memory texture", [&] { device->SetTexture(0, staging); },
         [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, D3DERR_INVALIDCALL},
        {"a depth surface smaller than the target", [&] { device->SetDepthStencilSurface(smallDepth); },
         [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }, D3DERR_INVALIDCALL},
        {"vertices from memory",
         [&] {},
         [&] {
             Vertex memory[3] = {};
             return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, memory, sizeof(Vertex));
         },
         D3D_OK},
        {"vertices from memory with another stride", nullptr,
         [&] {
             Vertex memory[3] = {};
             return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, memory, 12);
         },
         D3DERR_INVALIDCALL},
    };
    device->BeginScene();
    unsigned drawn = 0;
    for (const Case& c : cases) {
        ready();
        if (c.change)
            c.change();
        EXPECT_EQ(c.draw(), c.result) << c.name;
        drawn += c.result == D3D_OK;
    }
    EXPECT_EQ(m_standIn.DeviceState(0).drawCalls, drawn);
    // Drawing from memory leaves stream 0 unbound.
    ready();
    Vertex memory[3] = {};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, memory, sizeof(Vertex));
    EXPECT_EQ(m_standIn.DeviceState(0).stream0.buffer, nullptr);
    device->EndScene();
    ready();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
}

TEST_F(D3d9StandInTest, DeclarationsGiveTheStrideTheDrawChecks) {
    IDirect3DDevice9* device = Device();
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_TANGENT, 0},
        {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_BINORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
        {D3DDECL_END_STREAM, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    EXPECT_EQ(m_standIn.DeclarationElements(declaration).size(), 6u);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(120, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer),
              D3D_OK);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, buffer, 0, 40);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    device->SetStreamSource(0, buffer, 0, 36);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    device->EndScene();

    D3DVERTEXELEMENT9 twice[] = {elements[0], elements[0], elements[6]};
    IDirect3DVertexDeclaration9* refused = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(twice, &refused), D3DERR_INVALIDCALL);
    // The driver's own tangent bits are never flexible-format bits.
    EXPECT_EQ(device->SetFVF(0x40202), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetFVF(0x8106), D3D_OK);
    EXPECT_EQ(m_standIn.DeviceState(0).declaration, nullptr);
}

TEST_F(D3d9StandInTest, ClearFillsTheTargetsWithinTheViewport) {
    D3DPRESENT_PARAMETERS params = Windowed(8, 4);
    params.BackBufferFormat = D3DFMT_R5G6B5;
    IDirect3DDevice9* device = Device(params);
    const D3d9StandInDeviceState& state = m_standIn.DeviceState(0);
    uint32_t pitch;
    uint8_t* color = m_standIn.SurfaceBits(state.backBuffer, &pitch);
    EXPECT_EQ(pitch, 16u);
    auto pixel = [&](unsigned x, unsigned y) {
        uint16_t value;
        memcpy(&value, color + y * pitch + x * 2, 2);
        return value;
    };
    D3DVIEWPORT9 viewport = {2, 1, 4, 2, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFF0000, 0.5f, 7),
              D3D_OK);
    EXPECT_EQ(pixel(2, 1), 0xF800);
    EXPECT_EQ(pixel(5, 2), 0xF800);
    EXPECT_EQ(pixel(1, 1), 0);
    EXPECT_EQ(pixel(6, 2), 0);
    EXPECT_EQ(pixel(2, 3), 0);
    uint32_t depthPitch, depth;
    uint8_t* depthBits = m_standIn.SurfaceBits(state.autoDepthStencil, &depthPitch);
    memcpy(&depth, depthBits + 1 * depthPitch + 2 * 4, 4);
    EXPECT_EQ(depth, 0x80000007u);

    // Rectangles are cut to the viewport; a stencil clear keeps the depth.
    RECT rect = {0, 0, 3, 2};
    EXPECT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF0000FF, 1.0f, 3), D3D_OK);
    EXPECT_EQ(pixel(2, 1), 0x001F);
    EXPECT_EQ(pixel(3, 1), 0xF800);
    EXPECT_EQ(pixel(0, 0), 0);
    memcpy(&depth, depthBits + 1 * depthPitch + 2 * 4, 4);
    EXPECT_EQ(depth, 0x80000003u);

    IDirect3DSurface9* d16 = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 4, D3DFMT_D16, 0, 0, 1, &d16), D3D_OK);
    device->SetDepthStencilSurface(d16);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    device->SetDepthStencilSurface(nullptr);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    // A viewport beyond the target is refused.
    D3DVIEWPORT9 wide = {4, 0, 5, 4, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&wide), D3DERR_INVALIDCALL);
}

TEST_F(D3d9StandInTest, LocksGiveTheMemoryBehindTheSurface) {
    IDirect3DDevice9* device = Device();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    uint32_t pitch;
    uint8_t* level1 = m_standIn.SurfaceBits(m_standIn.TextureLevel(texture, 0, 1), &pitch);
    EXPECT_EQ(pitch, 32u);
    EXPECT_EQ(m_standIn.SurfaceDesc(m_standIn.TextureLevel(texture, 0, 4)).Width, 1u);
    D3DLOCKED_RECT locked;
    RECT rect = {4, 2, 8, 6};
    ASSERT_EQ(texture->LockRect(1, &locked, &rect, 0), D3D_OK);
    EXPECT_EQ(locked.pBits, level1 + 2 * 32 + 4 * 4);
    EXPECT_EQ(locked.Pitch, 32);
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
    EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(5, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "no such level";
    RECT outside = {8, 0, 9, 4};
    EXPECT_EQ(texture->LockRect(1, &locked, &outside, 0), D3DERR_INVALIDCALL);

    IDirect3DTexture9* dxt = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
    RECT block = {4, 4, 8, 8}, unaligned = {2, 0, 8, 4};
    ASSERT_EQ(dxt->LockRect(0, &locked, &block, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 32);
    EXPECT_EQ(locked.pBits, m_standIn.SurfaceBits(m_standIn.TextureLevel(dxt, 0, 0), nullptr) + 32 + 8);
    dxt->UnlockRect(0);
    EXPECT_EQ(dxt->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);

    // The default pool locks only what is dynamic.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic), D3D_OK);
    EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);

    IDirect3DVertexBuffer9* plain = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &plain), D3D_OK);
    void* data;
    EXPECT_EQ(plain->Lock(16, 48, &data, 0), D3D_OK);
    EXPECT_EQ(data, m_standIn.BufferBytes(plain).data() + 16);
    EXPECT_EQ(plain->Lock(16, 49, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL) << "not dynamic";
    EXPECT_EQ(plain->Unlock(), D3D_OK);
    EXPECT_EQ(plain->Unlock(), D3DERR_INVALIDCALL);
}

TEST_F(D3d9StandInTest, CopiesMoveTheBytesBetweenSurfacesOfOneFormat) {
    IDirect3DDevice9* device = Device(Windowed(4, 4));
    // Update: the source's top level is skipped to match the destination's size.
    IDirect3DTexture9* staging = nullptr;
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    for (uint32_t level = 0; level < 3; ++level) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(staging->LockRect(level, &locked, nullptr, 0), D3D_OK);
        memset(locked.pBits, 0x10 + level, 4);
        staging->UnlockRect(level);
    }
    ASSERT_EQ(device->UpdateTexture(staging, target), D3D_OK);
    EXPECT_EQ(m_standIn.SurfaceBits(m_standIn.TextureLevel(target, 0, 0), nullptr)[0], 0x11);
    EXPECT_EQ(m_standIn.SurfaceBits(m_standIn.TextureLevel(target, 0, 1), nullptr)[0], 0x12);
    EXPECT_EQ(device->UpdateTexture(target, staging), D3DERR_INVALIDCALL) << "the wrong way";

    // Read-back of a target into system memory.
    IDirect3DSurface9* level0 = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level0), D3D_OK);
    IDirect3DSurface9* readback = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readback), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(level0, readback), D3D_OK);
    EXPECT_EQ(m_standIn.SurfaceBits(readback, nullptr)[0], 0x11);
    IDirect3DSurface9* wrongSize = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &wrongSize), D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(level0, wrongSize), D3DERR_INVALIDCALL);

    // Stretching picks the nearest source pixel; another format is not converted.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    RECT left = {0, 0, 2, 4};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->Clear(1, &left, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    IDirect3DTexture9* small = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &small), D3D_OK);
    IDirect3DSurface9* smallLevel = m_standIn.TextureLevel(small, 0, 0);
    ASSERT_EQ(device->StretchRect(back, nullptr, smallLevel, nullptr, D3DTEXF_NONE), D3D_OK);
    uint32_t pixels[4];
    memcpy(pixels, m_standIn.SurfaceBits(smallLevel, nullptr), sizeof(pixels));
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    EXPECT_EQ(pixels[1], 0xFF000000u);
    EXPECT_EQ(pixels[2], 0xFF00FF00u);
    ASSERT_EQ(device->StretchRect(back, nullptr, level0, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(m_standIn.SurfaceBits(level0, nullptr)[0], 0x11) << "A8R8G8B8 from X8R8G8B8";
    EXPECT_EQ(device->StretchRect(back, nullptr, readback, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL)
        << "into system memory";
    level0->Release();
    back->Release();
}

TEST_F(D3d9StandInTest, ShaderCreationFindsTheVersionAndEndTokens) {
    m_standIn.Config().adapters[0].caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    m_standIn.Config().adapters[0].caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    IDirect3DDevice9* hardware = Device();
    // vs_2_0: a comment of two tokens, an instruction of two operands and one of two.
    const uint32_t vs20[] = {D3DVS_VERSION(2, 0), 0x0002FFFE, 0x0000FFFF, 0x12345678, 0x0200001F, 0x80000000,
                             0x900F0000,          0x02000001, 0xC00F0000, 0x90E40000, D3DSIO_END};
    // vs_1_1 gives no instruction lengths.
    const uint32_t vs11[] = {D3DVS_VERSION(1, 1), 0x00000001, 0xC00F0000, 0x90E40000, D3DSIO_END};
    const uint32_t ps20[] = {D3DPS_VERSION(2, 0), 0x02000001, 0x800F0800, 0xA0E40000, D3DSIO_END};
    const uint32_t ps30[] = {D3DPS_VERSION(3, 0), D3DSIO_END};
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(hardware->CreateVertexShader(vs20, &vs), D3DERR_INVALIDCALL) << "above the adapter's version";
    ASSERT_EQ(hardware->CreateVertexShader(vs11, &vs), D3D_OK);
    EXPECT_EQ(m_standIn.ShaderTokens(vs), std::vector<uint32_t>(vs11, vs11 + 5));
    EXPECT_EQ(hardware->CreateVertexShader(ps20, &vs), D3DERR_INVALIDCALL) << "a pixel shader";
    ASSERT_EQ(hardware->CreatePixelShader(ps20, &ps), D3D_OK);
    EXPECT_EQ(hardware->CreatePixelShader(ps30, &ps), D3DERR_INVALIDCALL);

    IDirect3DDevice9* software = nullptr;
    ASSERT_EQ(Create(D3DCREATE_SOFTWARE_VERTEXPROCESSING, Windowed(64, 64), &software), D3D_OK);
    ASSERT_EQ(software->CreateVertexShader(vs20, &vs), D3D_OK);
    EXPECT_EQ(m_standIn.ShaderTokens(vs).size(), 11u);
    EXPECT_EQ(m_standIn.CallTexts("CreateVertexShader").back(), "device2.CreateVertexShader(0xfffe0200, 11 tokens -> vs2)");

    m_standIn.SetShaderTokenLimit(10);
    EXPECT_EQ(software->CreateVertexShader(vs20, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(vs, nullptr);
    m_standIn.SetShaderTokenLimit(11);
    EXPECT_EQ(software->CreateVertexShader(vs20, &vs), D3D_OK);
}

TEST_F(D3d9StandInTest, ReleasedObjectsAreNotedWhenUsed) {
    IDirect3DDevice9* device = Device();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(level->Release(), 0u);
    level->Release();
    EXPECT_EQ(texture->Release(), 0u);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    texture->UnlockRect(0);
    EXPECT_EQ(m_standIn.Misuse(),
              (std::vector<std::string>{"texture1[0].Release() below zero",
                                        "texture1.LockRect(0, null, 0x0) on a released object",
                                        "texture1.UnlockRect(0) on a released object"}));
    EXPECT_EQ(m_standIn.LiveObjects(), (std::vector<std::string>{"d3d1", "device1"}));
    device->Release();
    EXPECT_EQ(m_standIn.LiveObjects(), std::vector<std::string>{"d3d1"});
}
