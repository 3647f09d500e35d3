#pragma once
// The pieces of the model file expansion, between its own source files: the output helpers,
// the geometry, geoset and skeleton conversions, and the animation-file combination.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Services/Riff.h"
#include "Engine/Model/ModelFile.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

// Little-endian values appended to an expanded chunk.
template <class T>
void BloatPut(TArray<uint8_t>* out, const T& value) {
    out->Add((const uint8_t*)&value, sizeof(T));
}
inline void BloatPutBytes(TArray<uint8_t>* out, const void* bytes, uint64_t count) {
    out->Add((const uint8_t*)bytes, (unsigned)count);
}
// Copies the cursor's next bytes to out unchanged; false when fewer are left.
inline bool BloatCopy(CModelFileCursor* in, TArray<uint8_t>* out, uint64_t bytes) {
    const uint8_t* at = in->Take(bytes);
    if (at)
        BloatPutBytes(out, at, bytes);
    return at != nullptr;
}
// Writes value over the bytes at offset, which lie within out.
template <class T>
void BloatPatch(TArray<uint8_t>* out, uint32_t offset, const T& value) {
    memcpy(out->Ptr() + offset, &value, sizeof(T));
}

// Geometry chunk 3000 into 4000. classFlags is set from the header once it is there.
bool BloatGeometry(const uint8_t* data, uint32_t bytes, TArray<uint8_t>* out, uint32_t* classFlags);

// One packed geoset at the cursor, appended to out in its expanded form. grouped is the
// geometry's bit 0x001; the thresholds are its reduction thresholds.
bool BloatGeoset(CModelFileCursor* cursor, bool grouped, float lod1Reduction, float lod2Reduction,
                 TArray<uint8_t>* out);

// What the skeleton conversion gives the rest of the expansion.
struct BloatSkeletonResult {
    uint32_t classFlags = 0;
    TArray<uint8_t> cylinders{64};  // the records, for the collision stream
    uint32_t animFileCount = 0;     // combined animation files
    TArray<uint8_t> animFileNames{256};  // their names, each terminated
};

// Skeleton chunk 3001 into 4001; packed is the model's packed container (its animation file
// list), name the model file's name.
bool BloatSkeleton(const char16_t* name, HRiff packed, const uint8_t* data, uint32_t bytes, TArray<uint8_t>* out,
                   BloatSkeletonResult* result);

// One file taking part in a skeleton's sequence combination: entry 0 the skeleton being
// expanded, then the animation files in the order found. The pointers point into the
// expanded skeleton chunk of the file (or, for entry 0, into the conversion's buffers).
struct AnimFileEntry {
    std::u16string name;
    HFile file = nullptr;
    HRiff riff = nullptr;
    void* bytes = nullptr;
    uint32_t skelIndex = 0;
    const ModelFileSkeletonHeader* header = nullptr;
    const ModelFileBone* bones = nullptr;
    uint32_t markerCount = 0;
    const uint8_t* markerTimes = nullptr;   // markerCount int32
    const uint8_t* markerValues = nullptr;  // markerCount uint8
    uint32_t sequenceCount = 0;
    const ModelFileSequence* sequences = nullptr;
};

// Closes what the entries opened.
void BloatAnimFilesFree(std::vector<AnimFileEntry>* entries);

// Adds the animation files that chunk 3005 of packed lists, and those their own lists name,
// to entries (which hold the skeleton as entry 0); their names go to result.
void BloatAnimFilesCollect(const char16_t* name, HRiff packed, std::vector<AnimFileEntry>* entries,
                           BloatSkeletonResult* result);

// The sequences of all entries, one per sequence id from the earliest entry, with their
// markers renumbered. False when the markers pass what the 8-bit marker fields hold.
bool BloatAnimFilesCombine(const char16_t* name, const std::vector<AnimFileEntry>& entries,
                           TArray<uint8_t>* sequences, TArray<uint8_t>* markerTimes, TArray<uint8_t>* markerValues);
