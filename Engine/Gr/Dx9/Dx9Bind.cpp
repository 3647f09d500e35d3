#include "Engine/Gr/Dx9/Dx9Bind.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Gr/Dx9/Dx9Adapter.h"
#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/Dxgi.h"

namespace {

struct Dx9Binding {
    IDirect3D9* d3d;
    HLoaderModule d3d9Library;
    IDXGIFactory* dxgiFactory;
    HLoaderModule dxgiLibrary;
    uint32_t dxgiFailed;  // once set, DXGI is not tried again
    uint32_t m_refCount;
};

}  // namespace

static Dx9Binding s_binding;

static uint32_t Dx9BindLoad() {
    Dx9Binding& b = s_binding;
    try {
        if (!b.d3d9Library) {
            b.d3d9Library = LoaderOpen("d3d9.dll");
            if (!b.d3d9Library)
                return 0;
        }
        if (!b.d3d) {
            auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(b.d3d9Library, "Direct3DCreate9"));
            b.d3d = create ? create(D3D_SDK_VERSION) : nullptr;
            if (!b.d3d)
                return 0;
        }
        if (!b.dxgiLibrary && !b.dxgiFailed) {
            b.dxgiLibrary = LoaderOpen("dxgi.dll");
            if (!b.dxgiLibrary) {
                b.dxgiFailed = 1;
            } else {
                auto createFactory =
                    reinterpret_cast<PFN_CreateDXGIFactory>(LoaderGetExport(b.dxgiLibrary, "CreateDXGIFactory"));
                HRESULT result = createFactory ? createFactory(&b.dxgiFactory) : E_FAIL;
                b.dxgiFailed = FAILED(result);
                if (b.dxgiFailed)
                    b.dxgiFactory = nullptr;
            }
        }
        Dx9EnumAdapters(b.d3d, b.dxgiFactory);
        return 1;
    } catch (...) {
        LogWrite(LOG_TYPE_ERROR, "Direct3D9 initialization exception caught");
        // The object and the library may be in any state: they are forgotten, not released.
        b.d3d = nullptr;
        b.d3d9Library = nullptr;
        Dx9FreeAdapters();
        return 0;
    }
}

static void Dx9BindUnload() {
    Dx9Binding& b = s_binding;
    Dx9FreeAdapters();
    if (b.d3d)
        b.d3d->Release();
    b.d3d = nullptr;
    LoaderClose(b.d3d9Library);
    b.d3d9Library = nullptr;
    if (b.dxgiFactory)
        b.dxgiFactory->Release();
    b.dxgiFactory = nullptr;
    LoaderClose(b.dxgiLibrary);
    b.dxgiLibrary = nullptr;
}

uint32_t Dx9BindAcquire() {
    uint32_t loaded = s_binding.d3d ? 1 : Dx9BindLoad();
    ++s_binding.m_refCount;
    return loaded;
}

void Dx9BindRelease() {
    if (!s_binding.m_refCount)
        AssertFail("m_refCount", ASSERT_FILE, __LINE__);
    if (!--s_binding.m_refCount)
        Dx9BindUnload();
}

IDirect3D9* Dx9BindGet() {
    if (!s_binding.d3d)
        Dx9BindLoad();
    return s_binding.d3d;
}

void Dx9BindShutdown() {
    if (s_binding.m_refCount)
        AssertFail("!m_refCount", ASSERT_FILE, __LINE__);
    Dx9BindUnload();
    s_binding.dxgiFailed = 0;
}

void Dx9FailStop(HRESULT result, const char* file, int line) {
    char text[64];
    StrPrintfA(text, sizeof(text), "!FAILED(result), result = 0x%x", (uint32_t)result);
    AssertFail(text, file, line);
}
