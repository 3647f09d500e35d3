#pragma once
// Containers of tagged chunks (Base/Services/Riff.h), made and read back by the tests.

#include <stddef.h>
#include <stdint.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

using TestRiffChunks = std::map<uint32_t, std::string>;

// A container of type with the chunks written in the order given.
std::string TestRiffMake(unsigned type, const std::vector<std::pair<uint32_t, std::string>>& chunks);
// The chunks of the container with ids among ids; a container that does not open fails the
// test and gives none.
TestRiffChunks TestRiffRead(const void* file, size_t bytes, const std::vector<uint32_t>& ids);
