// The install's interface pictures the stand-ins write beside the program: one per name the
// program reads, at the path the program makes of it, each a picture of the size and cells
// the program cuts it into.

#include "Tests/Support/TnWorldArt.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/UiArt.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Narrow(const char16_t* name) {
    std::string text;
    for (const char16_t* c = name; *c; ++c)
        text.push_back(*c == u'\\' ? '/' : (char)*c);
    return text;
}

TEST(TnWorldArtTest, EveryInterfacePictureIsWrittenAtItsSizeWithItsCells) {
    fs::path folder = TestMakeTempFolder("TnWorldArt");
    ASSERT_TRUE(TnWorldWriteProgramArt(folder));
    std::set<std::string> names;
    for (const TnProgramArt& art : TnWorldProgramArt()) {
        std::string name = Narrow(art.name);
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "written twice";
        EXPECT_EQ(name.rfind("Art/", 0), 0u) << "below the program's folder, not its root";
        std::string bytes = TestReadFile((folder / name).string());
        unsigned format = 0, levels = 0;
        Coord2u dims = {};
        ASSERT_TRUE(ImgTgaProbe(bytes.data(), bytes.size(), &format, &dims, &levels));
        EXPECT_EQ(dims.x, art.width);
        EXPECT_EQ(dims.y, art.height);
        void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
        ASSERT_TRUE(ImgTgaLoad(bytes.data(), bytes.size(), GR_FORMAT_ARGB_8888, dims, 1, slots, nullptr));
        const uint32_t* texels = (const uint32_t*)slots[0];
        // Every cell is drawn, in a colour of its own where the next one differs.
        std::set<uint32_t> colours;
        uint32_t cells = art.cells ? art.cells : 1;
        uint32_t cellWidth = art.cells ? art.cellWidth : art.width, cellHeight = art.cells ? art.cellHeight : art.height;
        for (uint32_t cell = 0; cell < cells; ++cell) {
            uint32_t across = art.width / cellWidth;
            uint32_t x = cell % across * cellWidth + cellWidth / 2, y = cell / across * cellHeight + cellHeight / 2;
            uint32_t middle = texels[y * art.width + x];
            EXPECT_EQ(middle >> 24, 0xFFu) << "cell " << cell;
            colours.insert(middle);
        }
        EXPECT_GT(colours.size(), cells > 1 ? 1u : 0u);
        GrImageFree(slots);
    }
    // The program's mode icons and backdrop among them.
    EXPECT_EQ(names.count(Narrow(UI_ART_FILE_MODE_ICONS)), 1u);
    EXPECT_EQ(names.count(Narrow(UI_ART_FILE_BACKDROP)), 1u);
    // A file where the folder must go: false.
    TestWriteFile(folder / "blocked", "x");
    EXPECT_FALSE(TnWorldWriteProgramArt(folder / "blocked"));
    fs::remove_all(folder);
}

// The program finds a picture written beside it under the name it gives; the name as it stood
// before (below the file system's root) finds nothing.
TEST(TnWorldArtTest, TheProgramOpensThePicturesBesideIt) {
    char16_t program[MAX_PATH];
    ASSERT_TRUE(PathGetProgramName(program, MAX_PATH));
    char programUtf8[3 * MAX_PATH];
    ASSERT_TRUE(OsPathToSystem(programUtf8, sizeof(programUtf8), program));
    fs::path beside = fs::path(programUtf8).parent_path();
    bool made = !fs::exists(beside / "Art");
    ASSERT_TRUE(TnWorldWriteProgramArt(beside));
    struct Cleanup {
        fs::path beside;
        bool made;
        ~Cleanup() {
            for (const TnProgramArt& art : TnWorldProgramArt())
                fs::remove(beside / Narrow(art.name));
            if (made)
                fs::remove(beside / "Art");
        }
    } cleanup{beside, made};
    for (const TnProgramArt& art : TnWorldProgramArt()) {
        SCOPED_TRACE(Narrow(art.name));
        const char16_t* path = UiArtFile(art.name);
        EXPECT_EQ(UiArtFile(art.name), path) << "one path per name";
        HFile file = FileOpenPath(path, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(FileGetSize(file), fs::file_size(beside / Narrow(art.name)));
        HandleClose(file);
        std::u16string rooted = u"\\" + std::u16string(art.name);
        EXPECT_EQ(FileOpenPath(rooted.c_str(), FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr), nullptr);
    }
}

}  // namespace
