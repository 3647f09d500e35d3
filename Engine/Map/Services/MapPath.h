#pragma once
// Dependency lists: the content of a map component's Dependencies chunk, the names of the
// data files the component refers to. In memory a list is one UTF-16 array of the names,
// each with its NUL; the map walks close it with one more NUL (an empty name).

#include "Base/Rtl/Array.h"

#include <stdint.h>

constexpr uint32_t MAP_PATH_SIGNATURE = 0x29939830;
constexpr uint32_t MAP_PATH_SIGNATURE_OLD = 0x76981124;  // still read
constexpr uint8_t MAP_PATH_VERSION = 1;
constexpr unsigned MAP_PATH_NAME_MAX = 259;  // characters without the NUL

// Appends the chunk's names to names. False, with a log line, on a bad size, signature,
// version or name; the list is then as it was.
bool MapPathRead(uint32_t dataBytes, const void* data, TArray<char16_t>* names);
// Appends a Dependencies chunk for names (NUL-separated, ended by an empty name).
void MapPathWrite(const char16_t* names, TArray<uint8_t>* buffer);
// A name as the map's log lines print it: an archive path as "%#08x" of its file id.
void MapPathPrintable(const char16_t* name, char* out, unsigned bytes);
