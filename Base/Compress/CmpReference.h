#pragma once
// The coder's first implementation, for tests only: the faster paths must give its bytes.

#include <stddef.h>
#include <stdint.h>

void CmpReferenceCompress(void* output, size_t* outputBytes, const void* source, size_t sourceBytes,
                          const void* oldSourceData, size_t oldSourceBytes);
// One table's lengths and codes for symbols 0 to symbols − 1, and the transmitted count.
void CmpReferenceHuffBuild(uint8_t* lengths, uint32_t* codes, unsigned* count, const uint32_t* frequencies,
                           unsigned symbols);
