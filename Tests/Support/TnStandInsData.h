#pragma once
// The file stand-in's share of the generated world (Tests/Support/TnWorld.h): the files the
// build's generator wrote, served one version each and listed in the dependency table.

#include "Tests/Support/FileSrvStandIn.h"

#include <filesystem>
#include <stdint.h>
#include <string>
#include <vector>

// Serves the world's files from the folder and appends their dependency-table entries (each
// file's entry names the files it needs); their base ids. None, with a line on stderr, when
// the folder holds no world: the program then logs the files it misses.
std::vector<uint32_t> TnStandInsServeWorld(const std::filesystem::path& data, FileSrvStandIn* server,
                                           std::string* table);
