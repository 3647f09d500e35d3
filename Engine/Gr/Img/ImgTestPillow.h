#pragma once
// Pillow, run by the image file tests as the reference decoder and as a foreign writer.

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

// The image of the file as ARGB 8888 words (Pillow's RGBA), rows top to bottom; false when
// Pillow cannot read it.
bool TestPillowDecode(const std::filesystem::path& file, std::vector<uint32_t>* argb, uint32_t* width,
                      uint32_t* height);
// Writes ARGB 8888 words as a file through Pillow, after conversion to the Pillow mode
// ("RGB", "RGBA", "L", "LA"); the extension chooses the format.
bool TestPillowSave(const std::filesystem::path& file, const std::vector<uint32_t>& argb, uint32_t width,
                    uint32_t height, const char* mode);
