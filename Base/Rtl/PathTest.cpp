#include "Base/Rtl/Path.h"

#include "Tests/Support/TestSupport.h"

#include <string>

static std::u16string Make(unsigned chars, const char16_t* drive, const char16_t* dir, const char16_t* fname,
                           const char16_t* ext) {
    char16_t path[300];
    PathMake(path, chars, drive, dir, fname, ext);
    return path;
}

TEST(Path, MakeJoinsPartsWithBackslashes) {
    struct Case {
        const char16_t *drive, *dir, *fname, *ext;
        unsigned chars;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"C:", u"\\a/b", u"c", u"txt", 260, u"C:\\a\\b\\c.txt"},
        {u"C:", u"a/b", u"c", u"txt", 260, u"C:a\\b\\c.txt"},
        {u"C:", u"\\a\\", u"c", u".txt", 260, u"C:\\a\\c.txt"},
        {nullptr, u"a/", u"/c", nullptr, 260, u"a\\c"},  // a leading separator of the name is skipped
        {u"", u"", u"c", u"", 260, u"c"},
        {nullptr, u"dir", nullptr, nullptr, 260, u"dir\\"},
        {u"\\\\srv\\share", u"\\d\\", u"f", u"x", 260, u"\\\\srv\\share\\d\\f.x"},
        {u"C:", u"\\a\\b", u"c", u"txt", 6, u"C:\\a\\"},
        {u"C:", u"\\a\\b", u"c", u"txt", 1, u""},
        {nullptr, nullptr, nullptr, nullptr, 260, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.chars, c.drive, c.dir, c.fname, c.ext), c.path) << c.chars;
}

TEST(Path, SplitFindsDriveFolderNameAndExtension) {
    struct Case {
        const char16_t *path, *drive, *dir, *fname, *ext;
    };
    const Case cases[] = {
        {u"C:\\dir\\file.tar.gz", u"C:", u"\\dir\\", u"file.tar", u".gz"},
        {u"dir.d\\file", u"", u"dir.d\\", u"file", u""},
        {u"a/b/c.txt", u"", u"a/b/", u"c", u".txt"},
        {u"\\\\srv\\share\\d\\f.txt", u"\\\\srv\\share", u"\\d\\", u"f", u".txt"},
        {u"\\\\srv", u"\\\\srv", u"", u"", u""},
        {u"\\\\\\x", u"", u"\\\\\\", u"x", u""},
        {u"C:name", u"C:", u"", u"name", u""},
        {u".profile", u"", u"", u"", u".profile"},
        {u"folder/", u"", u"folder/", u"", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        char16_t drive[PATH_PART_CHARS], dir[PATH_PART_CHARS], fname[PATH_PART_CHARS], ext[PATH_PART_CHARS];
        PathSplit(c.path, drive, dir, fname, ext);
        std::string label(c.path, c.path + std::u16string(c.path).size());
        EXPECT_EQ(std::u16string(drive), c.drive) << label;
        EXPECT_EQ(std::u16string(dir), c.dir) << label;
        EXPECT_EQ(std::u16string(fname), c.fname) << label;
        EXPECT_EQ(std::u16string(ext), c.ext) << label;
    }

    // Outputs may be left out, and each is cut to its 256 characters.
    std::u16string longName(400, u'n');
    char16_t fname[PATH_PART_CHARS];
    PathSplit((u"d\\" + longName + u".e").c_str(), nullptr, nullptr, fname, nullptr);
    EXPECT_EQ(std::u16string(fname), longName.substr(0, PATH_PART_CHARS - 1));
}

TEST(Path, Builders) {
    struct Case {
        const char16_t* src;
        const char16_t *withDefault, *withSet, *removed, *folder, *fileName;
    };
    const Case cases[] = {
        {u"C:\\x\\y.z", u"C:\\x\\y.z", u"C:\\x\\y.txt", u"C:\\x\\y", u"C:\\x\\", u"y.z"},
        {u"a/b", u"a\\b.txt", u"a\\b.txt", u"a\\b", u"a\\", u"b"},
        {u"y.z", u"y.z", u"y.txt", u"y", u"", u"y.z"},
        {u"C:y", u"C:y.txt", u"C:y.txt", u"C:y", u"C:", u"y"},
        {u"dir.d\\", u"dir.d\\.txt", u"dir.d\\.txt", u"dir.d\\", u"dir.d\\", u""},
    };
    for (const Case& c : cases) {
        char16_t dst[260];
        std::string label(c.src, c.src + std::u16string(c.src).size());
        PathAddDefaultExtension(dst, c.src, u"txt", 260);
        EXPECT_EQ(std::u16string(dst), c.withDefault) << label;
        PathSetExtension(dst, c.src, u".txt", 260);
        EXPECT_EQ(std::u16string(dst), c.withSet) << label;
        PathRemoveExtension(dst, c.src, 260);
        EXPECT_EQ(std::u16string(dst), c.removed) << label;
        PathGetFolder(dst, c.src, 260);
        EXPECT_EQ(std::u16string(dst), c.folder) << label;
        PathGetFileName(dst, c.src, 260);
        EXPECT_EQ(std::u16string(dst), c.fileName) << label;
    }

    // The destination may be the source.
    char16_t path[260] = u"data\\file.dat";
    PathSetExtension(path, path, u"bak", 260);
    EXPECT_EQ(std::u16string(path), u"data\\file.bak");
    PathGetFolder(path, path, 6);
    EXPECT_EQ(std::u16string(path), u"data\\");
}

TEST(Path, CombineInsertsOneSeparator) {
    struct Case {
        const char16_t *folder, *file, *path;
    };
    const Case cases[] = {
        {u"C:\\game", u"data\\x.dat", u"C:\\game\\data\\x.dat"},
        {u"C:\\game\\", u"x.dat", u"C:\\game\\x.dat"},
        {u"C:/game/", u"/x.dat", u"C:\\game\\x.dat"},
        {u"", u"x.dat", u"x.dat"},
    };
    for (const Case& c : cases) {
        char16_t dst[260];
        PathCombine(dst, 260, c.folder, c.file);
        EXPECT_EQ(std::u16string(dst), c.path);
    }

    char16_t folder[260] = u"C:\\game";
    PathCombine(folder, 260, folder, u"x.dat");
    EXPECT_EQ(std::u16string(folder), u"C:\\game\\x.dat");
    char16_t file[260] = u"x.dat";
    PathCombine(file, 260, u"C:\\game", file);
    EXPECT_EQ(std::u16string(file), u"C:\\game\\x.dat");
    char16_t small[8];
    PathCombine(small, 8, u"C:\\game", u"x.dat");
    EXPECT_EQ(std::u16string(small), u"C:\\game");
}

TEST(PathDeathTest, ArgumentChecks) {
    char16_t dst[260];
    char16_t ext[8] = u"txt";
    EXPECT_ASSERT(PathGetFolder(nullptr, u"a", 260), "dst");
    EXPECT_ASSERT(PathGetFolder(dst, u"a", 0), "dstChars");
    EXPECT_ASSERT(PathGetFileName(dst, nullptr, 260), "src");
    EXPECT_ASSERT(PathSetExtension(ext, u"a.b", ext, 8), "dst != ext");
    EXPECT_ASSERT(PathCombine(dst, 0, u"a", u"b"), "dstChars");
    EXPECT_ASSERT(PathMake(dst, 260, dst, nullptr, nullptr, nullptr), "path != drive");
    EXPECT_ASSERT(PathMake(dst, 260, nullptr, dst, nullptr, nullptr), "path != dir");
    EXPECT_ASSERT(PathMake(dst, 260, u"C:\\", u"x", nullptr, nullptr), "!IsSlash(path[-1])");
}
