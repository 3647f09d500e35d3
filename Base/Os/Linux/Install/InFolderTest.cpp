#include "Base/Os/Linux/Install/InFolder.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Str.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

static std::u16string ToProgramPath(const fs::path& path) {
    char16_t wide[MAX_PATH];
    EXPECT_TRUE(OsPathFromSystem(wide, MAX_PATH, path.c_str()));
    return wide;
}

// The folder is process-wide and set once, so one test walks its whole life.
TEST(InFolder, UnsetGivesTheProgramFolderThenTheFirstFolderSetStays) {
    char16_t folder[MAX_PATH];
    OsGetUserDataFolder(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(fs::canonical("/proc/self/exe").parent_path()));

    std::random_device random;
    fs::path base = fs::temp_directory_path() / ("InFolderTest." + std::to_string(random()));
    fs::path first = base / "first" / "nested";
    OsSetUserDataFolder((ToProgramPath(first) + u"\\").c_str());
    EXPECT_TRUE(fs::is_directory(first));
    OsGetUserDataFolder(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(first));

    OsSetUserDataFolder(ToProgramPath(base / "second").c_str());
    EXPECT_FALSE(fs::exists(base / "second"));
    OsGetUserDataFolder(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(first));

    char16_t small[8];
    OsGetUserDataFolder(8, small);
    EXPECT_EQ(StrLen(small), 7u);
    fs::remove_all(base);
}
