#pragma once
// Shared by the update and installation tests: a private home with its XDG folders, a key
// pair made at run time, signed images, and the stand-in program's report.

#include "Base/Os/Linux/OsPatch.h"
#include "Tests/Support/TestSupport.h"

#include <sodium.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TestHome {
public:
    explicit TestHome(const char* name) : m_root(TestMakeTempFolder(name)) {
        namespace fs = std::filesystem;
        Set("HOME", m_root / "home");
        Set("XDG_CONFIG_HOME", m_root / "home/.config");
        Set("XDG_DATA_HOME", m_root / "home/.local/share");
        Set("XDG_CONFIG_DIRS", m_root / "etc/xdg");
        Set("XDG_RUNTIME_DIR", m_root / "run");
        Set("MG_PATCH_TEST_REPORT", m_root / "report");
        Set("MG_PATCH_TEST_LOG", m_root / "log");
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "run");
        chmod((m_root / "run").c_str(), 0700);
    }
    ~TestHome() {
        for (auto& [name, value] : m_saved) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::filesystem::remove_all(m_root);
    }
    const std::filesystem::path& Root() const { return m_root; }
    std::string Report() const { return TestReadFile((m_root / "report").string()); }
    std::string Log() const { return TestReadFile((m_root / "log").string()); }
    // Waits for the report to hold text: the started programs run on their own, so a
    // generous bound only ends a wait that would never finish.
    bool WaitForReport(const std::string& text) const {
        for (int i = 0; i < 3000; ++i) {
            if (Report().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void Set(const char* name, const std::filesystem::path& value) {
        const char* old = getenv(name);
        m_saved.emplace_back(name, std::make_pair(old != nullptr, old ? std::string(old) : std::string()));
        setenv(name, value.c_str(), 1);
    }

    std::filesystem::path m_root;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

struct TestPatchKey {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    TestPatchKey() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey, secretKey);
    }
    std::string Hex() const {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char byte : publicKey) {
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        return hex;
    }
    // The companion file for image; the record signature over the fields as written.
    std::string Companion(const std::string& image, uint32_t build) const {
        std::string record(sizeof(OsPatchCompanion), '\0');
        unsigned char* p = (unsigned char*)record.data();
        memcpy(p, OS_PATCH_COMPANION_MAGIC, 8);
        for (int i = 0; i < 4; ++i)
            p[8 + i] = (unsigned char)(build >> (8 * i));
        for (int i = 0; i < 8; ++i)
            p[16 + i] = (unsigned char)((uint64_t)image.size() >> (8 * i));
        crypto_sign_detached(p + 24, nullptr, (const unsigned char*)image.data(), image.size(), secretKey);
        crypto_sign_detached(p + 88, nullptr, p, 88, secretKey);
        return record;
    }
};

// The stand-in program's bytes, marked with a build at their end.
inline std::string TestPatchImage(uint32_t build) {
    std::string image = TestReadFile(MG_PATCH_TEST_PROGRAM);
    EXPECT_FALSE(image.empty());
    image += "MGBUILD:";
    for (int i = 0; i < 4; ++i)
        image += (char)(build >> (8 * i));
    return image;
}

inline void TestWriteProgram(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    TestWriteFile(path, bytes);
    chmod(path.c_str(), 0755);
}
