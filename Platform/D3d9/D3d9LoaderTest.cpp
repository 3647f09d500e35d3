#include "Platform/D3d9/D3d9Loader.h"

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

class D3d9LoaderTest : public ::testing::Test {
protected:
    void Register(const char* name) {
        D3d9LibraryOps ops = {FakeOpen, FakeGetExport, FakeClose, &m_library};
        D3d9LoaderRegister(name, &ops);
    }
    void TearDown() override { D3d9LoaderRegister("fake.dll", nullptr); }

    FakeLibrary m_library;
};

}  // namespace

// The program registers nothing: the libraries the driver asks for are not there.
TEST_F(D3d9LoaderTest, NothingIsRegisteredInTheProgram) {
    for (const char* name : {"d3d9.dll", "dxgi.dll", "ddraw.dll"})
        EXPECT_EQ(D3d9LoaderOpen(name), nullptr) << name;
    EXPECT_EQ(D3d9LoaderGetExport(nullptr, "Direct3DCreate9"), nullptr);
    D3d9LoaderClose(nullptr);
}

TEST_F(D3d9LoaderTest, OpenExportAndCloseReachTheLibrary) {
    Register("fake.dll");
    HD3d9Module first = D3d9LoaderOpen("fake.dll");
    HD3d9Module second = D3d9LoaderOpen("fake.dll");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(D3d9LoaderGetExport(first, "Known"), &s_export);
    EXPECT_EQ(D3d9LoaderGetExport(first, "Unknown"), nullptr);
    D3d9LoaderClose(first);
    D3d9LoaderClose(second);
    EXPECT_EQ(m_library.seen,
              (std::vector<std::string>{"open", "open", "export Known", "export Unknown", "close", "close"}));
    EXPECT_EQ(D3d9LoaderOpen("other.dll"), nullptr);
}

TEST_F(D3d9LoaderTest, ARefusedOpenGivesNoHandle) {
    Register("fake.dll");
    m_library.present = false;
    EXPECT_EQ(D3d9LoaderOpen("fake.dll"), nullptr);
    m_library.present = true;
    HD3d9Module module = D3d9LoaderOpen("fake.dll");
    EXPECT_NE(module, nullptr);
    D3d9LoaderClose(module);
    EXPECT_EQ(m_library.seen, (std::vector<std::string>{"open", "open", "close"}));
}

// A handle outlives its registration without reaching the library again.
TEST_F(D3d9LoaderTest, AHandleOfAnEarlierRegistrationIsInert) {
    Register("fake.dll");
    HD3d9Module old = D3d9LoaderOpen("fake.dll");
    ASSERT_NE(old, nullptr);
    Register("fake.dll");
    EXPECT_EQ(D3d9LoaderGetExport(old, "Known"), nullptr);
    D3d9LoaderClose(old);
    HD3d9Module removed = D3d9LoaderOpen("fake.dll");
    D3d9LoaderRegister("fake.dll", nullptr);
    EXPECT_EQ(D3d9LoaderOpen("fake.dll"), nullptr);
    D3d9LoaderClose(removed);
    EXPECT_EQ(m_library.seen, (std::vector<std::string>{"open", "open"}));
}
