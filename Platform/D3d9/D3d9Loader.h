#pragma once
// The loader of the Direct3D family's libraries ("d3d9.dll", "dxgi.dll", "ddraw.dll"), which
// the Direct3D 9 driver asks for by name. None of them exists on this system and the program
// registers none, so every open fails and the driver reports its library absent; the
// recording stand-in of the tests registers all three.

typedef struct D3d9Module* HD3d9Module;

// What a registered library does when it is opened, asked for an export and closed.
struct D3d9LibraryOps {
    bool (*open)(void* param);  // false: the library is absent this time
    void* (*getExport)(void* param, const char* name);  // null for an export it lacks
    void (*close)(void* param);
    void* param;
};

// Replaces the registration of the name; null ops removes it. Handles still open on an
// earlier registration stay valid but reach it no more: they find no exports and close
// without a call.
void D3d9LoaderRegister(const char* name, const D3d9LibraryOps* ops);

// Null when the name is not registered or its open refuses. Every open needs its close;
// a handle never closed stays the loader's (it is not a leak).
HD3d9Module D3d9LoaderOpen(const char* name);
void* D3d9LoaderGetExport(HD3d9Module module, const char* name);
void D3d9LoaderClose(HD3d9Module module);
