#pragma once
// Compressed blocks, the one compression format of the program: an LZ77 coder with
// canonical Huffman codes that codes data alone (mode 0) or against an older copy of the
// same data (mode 1, a delta). A block as long as its data is the data itself, stored.

#include <stddef.h>

// output holds sourceBytes bytes; outputBytes receives the block's size, which equals
// sourceBytes when the data are stored. The old copy is used when its size is within a
// factor of two of the source's. flags must be 0. Sizes are below 2^31.
void CmpCompress(void* output, size_t* outputBytes, const void* source, size_t sourceBytes,
                 const void* oldSourceData, size_t oldSourceBytes, unsigned flags);

// Decodes a block into exactly outputBytes bytes; a delta block needs the old copy it was
// made against. False on corrupt data (logged; the output's content is then undefined), and
// when compressedBytes exceeds outputBytes.
bool CmpDecompress(void* output, size_t outputBytes, const void* compressed, size_t compressedBytes,
                   const void* oldSourceData, size_t oldSourceBytes);

// For sizes read from untrusted headers: checks them against the caller's cap before
// allocating the output (MEM_ALLOC, freed by the caller with MemFree), then decodes. False,
// with *output null, when a size is out of range or the data are corrupt.
bool CmpDecompressAlloc(void** output, size_t outputBytes, size_t outputBytesCap, const void* compressed,
                        size_t compressedBytes, const void* oldSourceData, size_t oldSourceBytes);
