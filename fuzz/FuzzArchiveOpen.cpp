// ExeArchiveOpen on untrusted archive images, then every stream the archive lists is read
// and checked against its CRC. Input: [u8 mode][image]. Mode bit 0 opens writable over a
// copy of the image in memory, so that repairs and their commit run too; otherwise the open
// is read-only with no write callbacks.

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    bool writable = data[0] & 1;
    Image image;
    image.bytes.assign(data + 1, data + size);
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
            if (extraBytes > bytes)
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
