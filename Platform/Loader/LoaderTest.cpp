#include "Platform/Loader/Loader.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace {

// A library that keeps what it is asked and opens while allowed.
struct FakeLibrary {
    bool present = true;
    std::vector<std::string> seen;
};

bool FakeOpen(void* param) {
    FakeLibrary* library = static_cast<FakeLibrary*>(param);
    library->seen.push_back("open");
    return library->present;
}

int s_export;

void* FakeGetExport(void* param, const char* name) {
    static_cast<FakeLibrary*>(param)->seen.push_back(std::string("export ") + name);
    return strcmp(name, "Known") ? nullptr : &s_export;
}

void FakeClose(void* param) {
    static_cast<FakeLibrary*>(param)->seen.push_back("close");
}

class LoaderTest : public ::testing::Test {
protected:
    void Register(const char* name) {
        LoaderLibraryOps ops = {FakeOpen, FakeGetExport, FakeClose, &m_library};
        LoaderRegister(name, &ops);
    }
    void TearDown() override { LoaderRegister("fake.dll", nullptr); }

    FakeLibrary m_library;
};

}  // namespace

// The program registers nothing: the libraries the driver asks for are not there.
TEST_F(LoaderTest, NothingIsRegisteredInTheProgram) {
    for (const char* name : {"d3d9.dll", "dxgi.dll", "ddraw.dll"})
        EXPECT_EQ(LoaderOpen(name), nullptr) << name;
    EXPECT_EQ(LoaderGetExport(nullptr, "Direct3DCreate9"), nullptr);
    LoaderClose(nullptr);
}

TEST_F(LoaderTest, OpenExportAndCloseReachTheLibrary) {
    Register("fake.dll");
    HLoaderModule first = LoaderOpen("fake.dll");
    HLoaderModule second = LoaderOpen("fake.dll");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(LoaderGetExport(first, "Known"), &s_export);
    EXPECT_EQ(LoaderGetExport(first, "Unknown"), nullptr);
    LoaderClose(first);
    LoaderClose(second);
    EXPECT_EQ(m_library.seen,
              (std::vector<std::string>{"open", "open", "export Known", "export Unknown", "close", "close"}));
    EXPECT_EQ(LoaderOpen("other.dll"), nullptr);
}

TEST_F(LoaderTest, ARefusedOpenGivesNoHandle) {
    Register("fake.dll");
    m_library.present = false;
    EXPECT_EQ(LoaderOpen("fake.dll"), nullptr);
    m_library.present = true;
    HLoaderModule module = LoaderOpen("fake.dll");
    EXPECT_NE(module, nullptr);
    LoaderClose(module);
    EXPECT_EQ(m_library.seen, (std::vector<std::string>{"open", "open", "close"}));
}

// A handle outlives its registration without reaching the library again.
TEST_F(LoaderTest, AHandleOfAnEarlierRegistrationIsInert) {
    Register("fake.dll");
    HLoaderModule old = LoaderOpen("fake.dll");
    ASSERT_NE(old, nullptr);
    Register("fake.dll");
    EXPECT_EQ(LoaderGetExport(old, "Known"), nullptr);
    LoaderClose(old);
    HLoaderModule removed = LoaderOpen("fake.dll");
    LoaderRegister("fake.dll", nullptr);
    EXPECT_EQ(LoaderOpen("fake.dll"), nullptr);
    LoaderClose(removed);
    EXPECT_EQ(m_library.seen, (std::vector<std::string>{"open", "open"}));
}
