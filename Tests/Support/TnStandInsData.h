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

// The world's files whose ids no download may carry (the program's tables leave them to the
// game's data, under ids of a range of their own that the file client refuses: the fonts and
// licence agreements), written straight into the data archive of the run folder, as an
// installation would leave them. False when the archive cannot be written; true, writing
// nothing, when the folder holds no world.
bool TnStandInsInstallWorld(const std::filesystem::path& data, const std::filesystem::path& folder);
