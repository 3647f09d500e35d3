#pragma once
// The generated world's files as they lie on disk between the generator (TnWorldGen, at build
// time) and the stand-in file server: one "<base id, 8 hex digits>.bin" per file and an index,
// "index.txt", of one line per file: its base id, the base ids it needs (fetched before it),
// and what it is. Test data, not game data.

#include <filesystem>
#include <stdint.h>
#include <string>
#include <vector>

struct TnWorldFile {
    uint32_t baseId = 0;
    std::string bytes;
    std::vector<uint32_t> needs;
    std::string what;  // one word, for the index and the stand-in's log
};

// False, with *error, when a file cannot be written.
bool TnWorldFilesWrite(const std::filesystem::path& folder, const std::vector<TnWorldFile>& files,
                       std::string* error);
// False, with *error, when the index or one of its files is missing or malformed.
bool TnWorldFilesRead(const std::filesystem::path& folder, std::vector<TnWorldFile>* files, std::string* error);
