#pragma once
// The interface's art for a run against the stand-ins: generated plain pictures (framed
// fills and celled strips, no game art) at the file ids the log-in road's controls draw.

#include "Tests/Support/TnWorldFiles.h"

#include <vector>

// Appends the art files; false when a picture does not encode.
bool TnWorldAddInterfaceArt(std::vector<TnWorldFile>* files);
