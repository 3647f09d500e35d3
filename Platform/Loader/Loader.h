#pragma once
// The loader of the named libraries the program may ask for: the Direct3D family's
// ("d3d9.dll", "dxgi.dll", "ddraw.dll"), the sound devices' and plug-ins'. None of them exists
// on this system and the program registers none, so every open fails and its caller reports
// the library absent; nothing is ever loaded from disk. Tests register stand-ins.

typedef struct LoaderModule* HLoaderModule;

// What a registered library does when it is opened, asked for an export and closed.
struct LoaderLibraryOps {
    bool (*open)(void* param);  // false: the library is absent this time
    void* (*getExport)(void* param, const char* name);  // null for an export it lacks
    void (*close)(void* param);
    void* param;
};

// Replaces the registration of the name; null ops removes it. Handles still open on an
// earlier registration stay valid but reach it no more: they find no exports and close
// without a call.
void LoaderRegister(const char* name, const LoaderLibraryOps* ops);

// Null when the name is not registered or its open refuses. Every open needs its close;
// a handle never closed stays the loader's (it is not a leak).
HLoaderModule LoaderOpen(const char* name);
void* LoaderGetExport(HLoaderModule module, const char* name);
void LoaderClose(HLoaderModule module);
