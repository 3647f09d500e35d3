#include "Platform/Loader/Loader.h"

#include <mutex>
#include <string.h>
#include <vector>

namespace {

struct Registration {
    char name[32];
    LoaderLibraryOps ops;
    unsigned generation;  // a new registration of the same name gets a new one
};

}  // namespace

struct LoaderModule {
    char name[32];
    LoaderLibraryOps ops;
    unsigned generation;
};

static std::mutex s_lock;
static std::vector<Registration> s_libraries;
// Every open module, so that one never closed is still reachable, also while the process
// exits (the list itself is never destroyed).
static std::vector<LoaderModule*>& s_open = *new std::vector<LoaderModule*>;
static unsigned s_nextGeneration = 1;

static Registration* Find(const char* name) {
    for (Registration& library : s_libraries)
        if (!strcmp(library.name, name))
            return &library;
    return nullptr;
}

// The module's registration when it is still the one it was opened on.
static const LoaderLibraryOps* Current(const LoaderModule* module) {
    Registration* library = Find(module->name);
    return library && library->generation == module->generation ? &library->ops : nullptr;
}

void LoaderRegister(const char* name, const LoaderLibraryOps* ops) {
    std::lock_guard<std::mutex> lock(s_lock);
    Registration* library = Find(name);
    if (!ops) {
        if (library)
            s_libraries.erase(s_libraries.begin() + (library - s_libraries.data()));
        return;
    }
    if (!library) {
        if (strlen(name) >= sizeof(library->name))
            return;
        s_libraries.push_back(Registration{});
        library = &s_libraries.back();
        strcpy(library->name, name);
    }
    library->ops = *ops;
    library->generation = s_nextGeneration++;
}

HLoaderModule LoaderOpen(const char* name) {
    LoaderLibraryOps ops;
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        Registration* library = Find(name);
        if (!library)
            return nullptr;
        ops = library->ops;
        generation = library->generation;
    }
    // Outside the lock: the library's own code may register or open others.
    if (!ops.open(ops.param))
        return nullptr;
    LoaderModule* module = new LoaderModule{};
    strcpy(module->name, name);
    module->ops = ops;
    module->generation = generation;
    std::lock_guard<std::mutex> lock(s_lock);
    s_open.push_back(module);
    return module;
}

void* LoaderGetExport(HLoaderModule module, const char* name) {
    if (!module)
        return nullptr;
    LoaderLibraryOps ops;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        const LoaderLibraryOps* current = Current(module);
        if (!current)
            return nullptr;
        ops = *current;
    }
    return ops.getExport(ops.param, name);
}

void LoaderClose(HLoaderModule module) {
    if (!module)
        return;
    const LoaderLibraryOps* current;
    LoaderLibraryOps ops;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        for (size_t i = 0; i < s_open.size(); ++i)
            if (s_open[i] == module) {
                s_open.erase(s_open.begin() + i);
                break;
            }
        current = Current(module);
        if (current)
            ops = *current;
    }
    if (current)
        ops.close(ops.param);
    delete module;
}
