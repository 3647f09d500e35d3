#include "Engine/Gr/Tool/GrMatGen.h"

#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string s_text;

bool WriteText(std::string* out) {
    *out = s_text;
    return true;
}

bool Fail(std::string* out) {
    *out = "partial";
    return false;
}

int RunTool(const std::string& path, bool (*write)(std::string*)) {
    char tool[] = "GrMatGenTest";
    std::string arg = path;
    char* argv[] = {tool, arg.data(), nullptr};
    return GrMatGenMain(2, argv, "GrMatGenTest", write);
}

}  // namespace

// The build trusts the exit status: a wrong call, a failed material or an unwritable file must
// fail it, and a failed material must leave no file behind for the build to compile.
TEST(GrMatGenTest, MainWritesTheTextOrFailsWithoutAFile) {
    std::filesystem::path folder = TestMakeTempFolder("GrMatGenTest");
    std::string path = (folder / "out.cpp").string();

    char tool[] = "GrMatGenTest";
    char* noArgs[] = {tool, nullptr};
    EXPECT_EQ(GrMatGenMain(1, noArgs, "GrMatGenTest", WriteText), 2);

    EXPECT_EQ(RunTool(path, Fail), 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    EXPECT_EQ(RunTool((folder / "missing" / "out.cpp").string(), WriteText), 1);

    s_text = std::string("bytes\0and more\n", 15);
    EXPECT_EQ(RunTool(path, WriteText), 0);
    EXPECT_EQ(TestReadFile(path), s_text);
    std::filesystem::remove_all(folder);
}

// A shader that does not assemble fails the material; without a vertex shader the pass leaves
// the vertex stage to the device.
TEST(GrMatGenTest, ShadersFailOnBadTextAndMayOmitTheVertexShader) {
    TestDx9s d;
    TestDx9sPass pass;
    EXPECT_FALSE(GrMatGenShaders(&d, &pass, "broken", "ps_2_0\nbogus r0\n", {}));
    EXPECT_FALSE(GrMatGenShaders(&d, &pass, "broken", "ps_2_0\nmov oC0, c0\n", {}, "vs_2_0\nbogus r0\n"));

    ASSERT_TRUE(GrMatGenShaders(&d, &pass, "plain", "ps_2_0\nmov oC0, c0\n", {{"colour", GrMatGenRegisters(0)}}));
    ASSERT_EQ(d.shaders.size(), 1u);
    EXPECT_EQ(d.shaders[0].constants.size(), 1u);
    EXPECT_EQ(pass.pixelShader, 0u);
    EXPECT_EQ(pass.vertexShader, 0xFFFFFFFFu);

    ASSERT_TRUE(GrMatGenShaders(&d, &pass, "pair", "ps_2_0\nmov oC0, c0\n", {},
                                "vs_2_0\ndcl_position v0\nmov oPos, v0\n", {}));
    ASSERT_EQ(d.shaders.size(), 2u);
    EXPECT_EQ(pass.vertexShader, 1u);
}
