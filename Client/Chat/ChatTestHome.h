#pragma once
// A user data folder of the test's own: the data home points at a fresh temporary folder for
// the fixture's life, so the chat files land there.

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InFolder.h"

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class ChatTestHome {
public:
    ChatTestHome() {
        char pattern[] = "/tmp/chat-home-XXXXXX";
        m_root = mkdtemp(pattern);
        const char* old = getenv("XDG_DATA_HOME");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        char16_t folder[MAX_PATH];
        InGetUserDataPath(folder, MAX_PATH);
        char system[4 * MAX_PATH];
        OsPathToSystem(system, sizeof(system), folder);
        m_data = system;
        std::filesystem::create_directories(m_data);
    }
    ~ChatTestHome() {
        if (m_hadOld)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // The user data folder in the system's form.
    const std::filesystem::path& Data() const { return m_data; }

private:
    std::string m_root, m_old;
    bool m_hadOld = false;
    std::filesystem::path m_data;
};
