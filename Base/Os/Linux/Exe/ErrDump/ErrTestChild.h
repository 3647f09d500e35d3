#pragma once
// The environment of a child run of the program in the error-report tests: this process's,
// less HOME, the XDG folders, the session bus, the sanitizer options and whatever else
// starts with one of alsoRemoved, with the user's folders under dir and the signals left
// to the program's own handlers.

#include <filesystem>
#include <initializer_list>
#include <string.h>
#include <string>
#include <unistd.h>  // environ
#include <vector>

inline std::vector<std::string> ErrTestChildEnvironment(const std::filesystem::path& dir,
                                                        std::initializer_list<const char*> alsoRemoved = {}) {
    static const char* const s_removed[] = {"HOME=", "XDG_", "ASAN_OPTIONS=", "DBUS_SESSION_BUS_ADDRESS="};
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p) {
        bool removed = false;
        for (const char* prefix : s_removed)
            removed |= !strncmp(*p, prefix, strlen(prefix));
        for (const char* prefix : alsoRemoved)
            removed |= !strncmp(*p, prefix, strlen(prefix));
        if (!removed)
            env.push_back(*p);
    }
    env.push_back("HOME=" + (dir / "home").string());
    env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
    // Under the sanitizers the program's own handlers must see the signals.
    env.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:handle_sigfpe=0:"
                  "allow_user_segv_handler=1:detect_leaks=0");
    return env;
}
