// The two file helpers of the test support that the fixture writers the benchmarks draw with
// call; the test support's own file holds the tests' main, which this program has its own of.

#include "Tests/Support/TestSupport.h"

#include <fstream>
#include <random>

void TestWriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::filesystem::path TestMakeTempFolder(const char* name) {
    std::random_device random;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(random()));
    std::filesystem::create_directories(folder);
    return folder;
}
