#pragma once
// JPEG encoding through libjpeg-turbo, the platform's JPEG encoder. The encoded bytes go to
// the caller's write function in order, as the encoder produces them; nothing seeks back.

#include <stddef.h>
#include <stdint.h>

using OsJpegWriteFn = void (*)(void* context, const void* bytes, size_t count);

// Encodes rows of 32-bit pixels, blue, green, red and an unused byte in memory order, the
// rows 4 * width bytes apart, top to bottom. quality 1 to 100. False when the encoder
// refuses (dims of 0 or beyond what JPEG holds), with what it had written passed on.
bool OsJpegEncodeBgrx(const void* bits, uint32_t width, uint32_t height, unsigned quality, OsJpegWriteFn write,
                      void* context);
