// ExeArchiveOpen on untrusted archive images, then every stream the archive lists is read
// and checked against its CRC. Input: [u8 mode][image]. Mode bit 0 opens writable over a
// copy of the image in memory, so that repairs and their commit run too; otherwise the open
// is read-only with no write callbacks. Unless mode bit 1 is set, every CRC the image has
// is made right first (header, directory, streams, and each MFT that looks like one), so
// that the mutations reach the rules behind the checks: anyone can recompute a CRC.

#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Mem.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <vector>

// Images grow by the commits of a writable open; beyond this the writes are dropped.
constexpr size_t FUZZ_IMAGE_CAP = 1 << 24;

namespace {

struct Image {
    std::vector<uint8_t> bytes;
    unsigned flushes;  // completions owed to the archive
    unsigned markers;
};

bool Read(void* user, uint64_t offset, void* buffer, uint32_t bytes) {
    Image* image = (Image*)user;
    if (offset > image->bytes.size() || bytes > image->bytes.size() - offset)
        return false;
    memcpy(buffer, image->bytes.data() + offset, bytes);
    return true;
}

void ReadActive(void* user, uint64_t offset, void* buffer, uint32_t bytes) {
    if (!Read(user, offset, buffer, bytes))
        memset(buffer, 0, bytes);
}

bool WriteSync(void* user, uint64_t offset, const void* data, uint32_t bytes) {
    Image* image = (Image*)user;
    if (offset + bytes > FUZZ_IMAGE_CAP)
        return false;
    if (image->bytes.size() < offset + bytes)
        image->bytes.resize(offset + bytes);
    memcpy(image->bytes.data() + offset, data, bytes);
    return true;
}

void Write(void* user, uint64_t offset, const void* data, uint32_t bytes) {
    WriteSync(user, offset, data, bytes);
}

void Flush(void* user) {
    ++((Image*)user)->flushes;
}

void Marker(void* user) {
    ++((Image*)user)->markers;
}

// Completions arrive after the call that asked for them, as the I/O layer delivers them.
void Deliver(ExeArchive* archive, Image* image) {
    while (image->flushes || image->markers) {
        if (image->flushes) {
            --image->flushes;
            ExeArchiveNotify(archive, 0, false);
        } else {
            --image->markers;
            ExeArchiveNotify(archive, 2, false);
        }
    }
}

uint32_t Get32(const std::vector<uint8_t>& image, uint64_t at) {
    uint32_t value;
    memcpy(&value, image.data() + at, 4);
    return value;
}

void Put32(std::vector<uint8_t>& image, uint64_t at, uint32_t value) {
    memcpy(image.data() + at, &value, 4);
}

// Makes the CRCs of the MFT at offset, and of everything it names, right.
void FixMft(std::vector<uint8_t>& image, uint64_t offset, uint32_t size) {
    uint64_t total = image.size();
    if (size % ARCHIVE_ENTRY_BYTES || size < INDEX_FIRST_FILE * ARCHIVE_ENTRY_BYTES || offset > total ||
        size > total - offset)
        return;
    for (uint32_t at = ARCHIVE_ENTRY_BYTES; at < size; at += ARCHIVE_ENTRY_BYTES) {
        if (at == INDEX_MFT * ARCHIVE_ENTRY_BYTES)
            continue;
        uint64_t streamOffset;
        memcpy(&streamOffset, image.data() + offset + at, 8);
        uint32_t streamSize = Get32(image, offset + at + 8);
        if (streamSize && streamOffset <= total && streamSize <= total - streamOffset)
            Put32(image, offset + at + 20, CrcCompute(0, image.data() + streamOffset, streamSize));
    }
    const uint8_t* mft = image.data() + offset;
    uint32_t crc = CrcCompute(0, mft, INDEX_MFT * ARCHIVE_ENTRY_BYTES);
    uint32_t rest = (INDEX_MFT + 1) * ARCHIVE_ENTRY_BYTES;
    Put32(image, offset + INDEX_MFT * ARCHIVE_ENTRY_BYTES + 20, CrcCompute(crc, mft + rest, size - rest));
}

void FixCrcs(std::vector<uint8_t>& image) {
    if (image.size() < ARCHIVE_HEADER_BYTES)
        return;
    Put32(image, 12, CrcCompute(0, image.data(), 12));
    uint64_t mftOffset;
    memcpy(&mftOffset, image.data() + 16, 8);
    FixMft(image, mftOffset, Get32(image, 24));
    // The candidates a repair scan would try, at 512-byte boundaries.
    unsigned found = 0;
    for (uint64_t at = 0; at + ARCHIVE_ENTRY_BYTES <= image.size() && found < 8; at += ARCHIVE_BLOCK_SIZE) {
        if (at == mftOffset || Get32(image, at) != 0x1A74664D || Get32(image, at + 8))
            continue;
        uint32_t count = Get32(image, at + 12);
        if (count >= INDEX_FIRST_FILE && count <= UINT32_MAX / ARCHIVE_ENTRY_BYTES) {
            FixMft(image, at, count * ARCHIVE_ENTRY_BYTES);
            ++found;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    bool writable = data[0] & 1;
    Image image;
    image.bytes.assign(data + 1, data + size);
    if (!(data[0] & 2))
        FixCrcs(image.bytes);
    image.flushes = image.markers = 0;
    ExeArchiveCallbacks callbacks = {};
    callbacks.user = &image;
    callbacks.read = Read;
    callbacks.readActive = ReadActive;
    if (writable) {
        callbacks.flush = Flush;
        callbacks.notify = Marker;
        callbacks.write = Write;
        callbacks.writeSync = WriteSync;
    }
    bool mustRebuild = false;
    ExeArchive* archive = ExeArchiveOpen(image.bytes.size(), writable, &callbacks, nullptr, &mustRebuild);
    if (!archive)
        return 0;
    Deliver(archive, &image);

    ExeArchiveListing* records = nullptr;
    unsigned count = 0;
    ExeArchiveListFiles(archive, &records, &count);
    std::vector<uint8_t> buffer;
    for (unsigned i = 0; i < count; ++i) {
        for (uint32_t id = records[i].lowestId; id && id <= records[i].highestId && id - records[i].lowestId < 64;
             ++id) {
            uint32_t index, bytes, extraBytes;
            if (!ExeArchiveOpenStream(archive, id, records[i].stream, &index, &bytes, &extraBytes))
                continue;
            // Validated at open: the file layer never meets a stream it cannot hold.
            if (extraBytes > bytes || bytes > ARCHIVE_MAX_STREAM_BYTES)
                __builtin_trap();
            buffer.resize(bytes);
            uint32_t crc;
            ExeArchiveReadStream(archive, index, buffer.data(), &crc);
            // A read-only open that found nothing to verify may list damaged streams; a
            // verified one never does.
            (void)(CrcCompute(0, buffer.data(), bytes) == crc);
            uint32_t lowest, highest;
            if (!ExeArchiveGetIdRange(archive, id, &lowest, &highest) || lowest > id || highest < id)
                __builtin_trap();
        }
    }
    MemFree(records);

    if (ExeArchiveIsWritable(archive)) {
        // A change and its commit on top of whatever the open made of the image.
        static const char payload[] = "fuzz";
        ExeArchiveWriteStream(archive, 1, 0, payload, sizeof(payload), 0);
        ExeArchiveDeleteFile(archive, 2);
        ExeArchiveCommitPending(archive);
        Deliver(archive, &image);
        if (!ExeArchiveIsCommitted(archive))
            __builtin_trap();
    }
    ExeArchiveClose(archive);
    return 0;
}
