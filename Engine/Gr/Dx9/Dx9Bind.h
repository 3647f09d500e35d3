#pragma once
// The Direct3D 9 binding: the driver links against no graphics library. It loads "d3d9.dll"
// (and "dxgi.dll" when that is there) by name the first time it needs Direct3D, keeps one
// Direct3D object for the process, counts the device contexts that use it and unloads
// everything when the last is gone. Each load rebuilds the adapter list (Dx9Adapter.h).
// Driver thread only.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Platform/D3d9/D3d9.h"

#include <stdint.h>

// 1 when Direct3D is loaded (loading it if needed), else 0; takes a reference either way.
uint32_t Dx9BindAcquire();
// Drops a reference; the last one unloads.
void Dx9BindRelease();
// The Direct3D object, loading it if needed, without a reference; null when it cannot be
// loaded. Such a load stays until an acquire and its release bring the count back to 0.
IDirect3D9* Dx9BindGet();
// Program exit: no reference may be left. Unloads, and forgets that DXGI failed.
void Dx9BindShutdown();

// Stops the program with "!FAILED(result), result = 0x%x" at the caller's position: the
// end of every failed Direct3D call that its caller does not handle.
[[noreturn]] void Dx9FailStop(HRESULT result, const char* file, int line);

#define DX9_CHECK(result)                                     \
    do {                                                      \
        HRESULT dx9CheckResult_ = (result);                   \
        if (FAILED(dx9CheckResult_))                          \
            Dx9FailStop(dx9CheckResult_, ASSERT_FILE, __LINE__); \
    } while (0)
