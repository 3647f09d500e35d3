#pragma once
// The interface's art for a run against the stand-ins: generated plain pictures (framed
// fills and celled strips, no game art) at the file ids the log-in road's controls draw, and
// the install's interface pictures below the program's folder.

#include "Tests/Support/TnWorldFiles.h"

#include <filesystem>
#include <stdint.h>
#include <vector>

// Appends the art files; false when a picture does not encode.
bool TnWorldAddInterfaceArt(std::vector<TnWorldFile>* files);

// One of the install's interface pictures: its name below the program's folder (as the
// program names it), its size and the cells it is cut into (none: one framed fill).
struct TnProgramArt {
    const char16_t* name;
    uint32_t width, height;
    uint32_t cellWidth, cellHeight, cells;
};
const std::vector<TnProgramArt>& TnWorldProgramArt();
// Writes each of them below folder as a generated TGA picture;
// false when one could not be written.
bool TnWorldWriteProgramArt(const std::filesystem::path& folder);
