#include "Client/Pref/PrServer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <string.h>

namespace {

uint8_t s_data[PREF_SERVER_DATA_MAX];
uint32_t s_count;

}  // namespace

void PrefSetServerData(uint32_t count, const uint8_t* bytes) {
    ASSERT_MSG(bytes || !count, "bytes || !data");
    ASSERT_MSG(count <= PREF_SERVER_DATA_MAX, "count <= PREF_SERVER_DATA_MAX");
    if (count)
        memcpy(s_data, bytes, count);
    s_count = count;
}

const uint8_t* PrefGetServerData(uint32_t* count) {
    *count = s_count;
    return s_data;
}
