// The self-update's decision over whatever a file server sends: the program id it names and
// an image with its companion. The harness holds the signing key, so that the companion can
// be genuine in any field the input chooses and forged or damaged in the others. Only an
// image the key signed, whole and of the stated size, of a build newer than the running one
// (or, installing, the same) may pass; whatever passes has the companion's build.
//
// Input: a flags byte (bit 0 the record signed, bit 1 the image signed, bit 2 installing,
// bit 3 the companion taken as it stands from the input, bit 4 one byte of the signed
// companion flipped), u32 running build, u32 program id named, u32 build, u32 reserved word,
// u32 size change, u8 flipped byte's place, then the image (after the raw companion's 152
// bytes with bit 3).

#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/OsPatch.h"
#include "Base/Rtl/Mem.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"

#include <sodium.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static unsigned char s_public[crypto_sign_PUBLICKEYBYTES];
static unsigned char s_secret[crypto_sign_SECRETKEYBYTES];
static std::string s_home;

static void RemoveHome() {
    std::error_code ignored;
    std::filesystem::remove_all(s_home, ignored);
}

// A settings folder of the process's own holding the public key.
static void SetUp() {
    Check(sodium_init() >= 0);
    crypto_sign_keypair(s_public, s_secret);
    char folder[] = "/tmp/FuzzPatchDecision.XXXXXX";
    Check(mkdtemp(folder) != nullptr);
    s_home = folder;
    atexit(RemoveHome);
    setenv("XDG_CONFIG_HOME", (s_home + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (s_home + "/etc").c_str(), 1);
    char16_t hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    static const char digits[] = "0123456789abcdef";
    for (unsigned i = 0; i < crypto_sign_PUBLICKEYBYTES; ++i) {
        hex[2 * i] = (char16_t)digits[s_public[i] >> 4];
        hex[2 * i + 1] = (char16_t)digits[s_public[i] & 15];
    }
    hex[2 * crypto_sign_PUBLICKEYBYTES] = 0;
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
    Check(key != nullptr);
    OsRegWriteString(key, u"PatchKey", hex);
    OsRegClose(key);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool s_ready = (SetUp(), true);
    (void)s_ready;
    constexpr size_t HEADER = 1 + 5 * 4 + 1;
    if (size < HEADER || size > (1u << 20))
        return 0;
    const uint8_t flags = data[0];
    const uint32_t running = MemLoad32(data + 1), named = MemLoad32(data + 5), build = MemLoad32(data + 9);
    const uint32_t reserved = MemLoad32(data + 13), sizeChange = MemLoad32(data + 17);
    const uint8_t flipAt = data[21];
    const bool raw = flags & 8, installing = flags & 4;
    const uint8_t* rest = data + HEADER;
    size_t restBytes = size - HEADER;

    OsPatchCompanion companion = {};
    if (raw) {
        if (restBytes < sizeof(companion))
            return 0;
        memcpy(&companion, rest, sizeof(companion));
        rest += sizeof(companion);
        restBytes -= sizeof(companion);
    }
    // Exact-size copies: a read past either is caught.
    uint8_t* image = (uint8_t*)malloc(restBytes ? restBytes : 1);
    memcpy(image, rest, restBytes);
    bool genuine = false;
    if (!raw) {
        memcpy(companion.magic, OS_PATCH_COMPANION_MAGIC, sizeof(companion.magic));
        companion.build = build;
        companion.reserved = reserved;
        companion.imageBytes = restBytes + sizeChange;
        if (flags & 2)
            crypto_sign_detached(companion.imageSignature, nullptr, image, restBytes, s_secret);
        const size_t signedBytes = offsetof(OsPatchCompanion, recordSignature);
        if (flags & 1)
            crypto_sign_detached(companion.recordSignature, nullptr, (const uint8_t*)&companion, signedBytes, s_secret);
        bool flipped = flags & 16;
        if (flipped)
            ((uint8_t*)&companion)[flipAt % sizeof(companion)] ^= 1;
        genuine = (flags & 3) == 3 && !flipped && !reserved && !sizeChange && restBytes;
    }
    uint8_t* record = (uint8_t*)malloc(sizeof(companion));
    memcpy(record, &companion, sizeof(companion));

    uint32_t found = 0;
    unsigned result = OsPatchCheck(image, restBytes, record, sizeof(companion), running, installing, &found);
    Check(strcmp(OsPatchResultName(result), "unknown") != 0);
    if (result == OS_PATCH_STARTED) {
        // No forgery passes, nor a build that would start the update again.
        Check(genuine);
        Check(found == build && (found > running || (installing && found == running)));
    } else if (genuine) {
        Check(found == build);
        Check(result == (build < running ? OS_PATCH_OLDER_BUILD : OS_PATCH_SAME_BUILD));
    }
    // The download asks for another program only when the server names another build.
    Check(IDownloadProgramIsOutdated(named) == (named != ConstManifestGetProgramFileId()));
    free(record);
    free(image);
    return 0;
}
