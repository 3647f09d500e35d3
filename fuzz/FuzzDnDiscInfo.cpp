// The description of an installation disc ("CDROM.ini"), which comes from whatever disc is
// in the drive: any text must parse cleanly, and a description that is taken must name a
// series the installation can walk (a disc within a bounded count, a disc's bytes within the
// series' bytes, neither zero).
// Input: little-endian 16-bit units after the byte order mark.

#include "Base/Rtl/Array.h"
#include "Base/Services/Profile.h"
#include "Client/Download/DnArchive.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    unsigned count = (unsigned)(size / 2);
    TArray<char16_t> text;
    text.SetCount(count + 1);
    text[0] = PROFILE_BYTE_ORDER_MARK;
    for (unsigned i = 0; i < count; ++i)
        text[i + 1] = (char16_t)(data[2 * i] | data[2 * i + 1] << 8);
    DnDiscInfo info;
    if (DnArchiveParseDiscInfo(text.Ptr(), text.Count(), &info)) {
        Check(info.disc >= 1 && info.disc <= info.discCount && info.discCount <= 99);
        Check(info.discBytes >= 1 && info.discBytes <= info.seriesBytes);
    }
    return 0;
}
