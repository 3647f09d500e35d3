// The message-of-the-day file as the authentication server leaves it: arbitrary text (the
// input as little-endian 16-bit units after a byte-order mark) read as a profile and filtered
// for several regions and languages, and each line of it parsed as flag tokens. Nothing may
// stop, an entry shown must have passed its tokens, and a failed line gives no bits.

#include "Base/Rtl/Handle.h"
#include "Client/Ui/Account/ActMotd.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(1, (char16_t)0xFEFF);
    for (size_t i = 0; i + 1 < size; i += 2)
        text += (char16_t)(data[i] | data[i + 1] << 8);

    HProfile profile = ProfileCreate();
    ProfileAddText(profile, text.c_str(), (unsigned)text.size());
    size_t shownForAll = 0;
    for (uint32_t region : {0u, 2u, 6u}) {
        for (uint32_t language : {0u, 3u, 10u}) {
            std::vector<ActMotdEntry> entries;
            ActMotdCollectFile(profile, ActMotdMask(region, language), &entries);
            for (const ActMotdEntry& entry : entries)
                Check(entry.headerId == ACT_MOTD_LITERAL && entry.bodyId == ACT_MOTD_LITERAL);
            shownForAll = entries.size() > shownForAll ? entries.size() : shownForAll;
        }
    }
    std::vector<ActMotdEntry> everything;
    ActMotdCollectFile(profile, 0xFFFFFFFF, &everything);
    Check(everything.size() >= shownForAll);
    HandleClose(profile);

    size_t start = 1;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        uint32_t mask = 0;
        if (!ActMotdParseFlags(line.c_str(), &mask))
            Check(mask == 0);
        start = end + 1;
    }
    return 0;
}
