#pragma once
// For the interface's tests: the install's registry in a configuration folder of the
// test's own (the installed territory is read there), with the install strings set.

#include "Base/Os/Linux/Install/InInstallTestInit.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <stdint.h>
#include <stdlib.h>
#include <string>

class UiTestHome {
public:
    explicit UiTestHome(const char* name) : m_root(TestMakeTempFolder(name)) {
        const char* old = getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
        TestInstallInit();
    }
    ~UiTestHome() {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(m_root);
    }
    // The installed territory as the installer stores it.
    void SetTerritory(uint32_t territory) {
        OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
        OsRegWriteDword(key, u"Territory", territory);
        OsRegClose(key);
    }

private:
    std::filesystem::path m_root;
    bool m_hadOld = false;
    std::string m_old;
};
