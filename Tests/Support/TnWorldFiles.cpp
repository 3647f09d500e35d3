#include "Tests/Support/TnWorldFiles.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

static std::string FileName(uint32_t baseId) {
    char name[32];
    snprintf(name, sizeof(name), "%08x.bin", baseId);
    return name;
}

bool TnWorldFilesWrite(const fs::path& folder, const std::vector<TnWorldFile>& files, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::ostringstream index;
    for (const TnWorldFile& file : files) {
        std::ofstream out(folder / FileName(file.baseId), std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), (std::streamsize)file.bytes.size());
        if (!out) {
            *error = "cannot write " + (folder / FileName(file.baseId)).string();
            return false;
        }
        index << std::hex << file.baseId << std::dec << ' ' << file.what;
        for (uint32_t need : file.needs)
            index << ' ' << std::hex << need << std::dec;
        index << '\n';
    }
    // The index last: a folder with an index holds every file it names.
    std::ofstream out(folder / "index.txt", std::ios::trunc);
    out << index.str();
    if (!out) {
        *error = "cannot write " + (folder / "index.txt").string();
        return false;
    }
    return true;
}

bool TnWorldFilesRead(const fs::path& folder, std::vector<TnWorldFile>* files, std::string* error) {
    files->clear();
    std::ifstream index(folder / "index.txt");
    if (!index) {
        *error = "no index in " + folder.string();
        return false;
    }
    std::string line;
    while (std::getline(index, line)) {
        if (line.empty())
            continue;
        std::istringstream words(line);
        TnWorldFile file;
        std::string need;
        if (!(words >> std::hex >> file.baseId >> file.what) || !file.baseId) {
            *error = "malformed index line '" + line + "'";
            return false;
        }
        while (words >> need) {
            char* end = nullptr;
            unsigned long id = strtoul(need.c_str(), &end, 16);
            if (*end || !id || id > 0xFFFFFFFFul) {
                *error = "malformed index line '" + line + "'";
                return false;
            }
            file.needs.push_back((uint32_t)id);
        }
        std::ifstream in(folder / FileName(file.baseId), std::ios::binary);
        if (!in) {
            *error = "missing " + (folder / FileName(file.baseId)).string();
            return false;
        }
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        files->push_back(std::move(file));
    }
    return true;
}
