#pragma once
// The graphics-card compatibility table: the vendor class and generation of an adapter's
// PCI ids, and the flags that its class, generation, driver version and operating system
// add, as built-in constant data.

#include "Engine/Gr/Dx9/Dx9Adapter.h"

#include <stdint.h>

// Compatibility flags (Dx9Adapter::compatFlags). Flags 0x20, 0x80 and 0x1000000 are set by
// rules and only kept, for the device report.
enum : uint32_t {
    COMPAT_NO_CLIP_PLANES = 0x1,  // set on every adapter
    COMPAT_WINDOW_CURSOR = 0x2,
    COMPAT_16BIT_TARGETS_NEED_16BIT_BACK_BUFFER = 0x4,
    COMPAT_NO_HEIGHT_HAZE = 0x8,
    COMPAT_NO_ANISOTROPY = 0x10,
    COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING = 0x40,
    COMPAT_PLAIN_LOCKS = 0x100,
    COMPAT_NO_ANTIALIASING = 0x200,
    COMPAT_DEPTH_TEXTURE_FORMAT = 0x400,  // read by the stage shaders for the depth-texture format
    COMPAT_NO_PIXEL_SHADERS = 0x800,
    COMPAT_NO_RENDER_TARGETS = 0x1000,
    COMPAT_IGNORE_RESET_COMMAND = 0x2000,
    COMPAT_WINDOWED_D16 = 0x4000,
    COMPAT_NO_32BIT_TEXTURES = 0x8000,
    COMPAT_NO_VERTEX_SHADERS = 0x10000,
    COMPAT_CPU_SKINNING = 0x20000,
    COMPAT_NO_WINDOWED = 0x40000,
    COMPAT_DO_NOT_USE = 0x80000,  // no rule sets it
    COMPAT_NO_DXT1_CUTOUT = 0x200000,
    COMPAT_NO_ADAPTER_TEXT = 0x400000,
    COMPAT_ALWAYS_DEPTH = 0x800000,
    COMPAT_SOFTWARE_VS11 = 0x4000000,  // comes with COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING
    COMPAT_VIDMEM_16MB = 0x8000000,
    COMPAT_VIDMEM_64MB = 0x10000000,
};

// The system version word is major | minor << 8 of the Windows version. Linux has none: the
// word the driver passes matches no row of the table, so the adapters get OS id 0.
constexpr uint32_t DX9_COMPAT_SYSTEM_VERSION = 0;

// Reads the adapter's identifier into the record (ids, description, driver version text)
// and sets its compatibility flags, class values and vendor name for that system version.
// A failed identifier query stops the program.
void Dx9CompatCompute(Dx9Adapter* adapter, IDirect3D9* d3d, uint32_t versionWord);
