#include "Client/Ui/Store/StoreShopReply.h"

#include "Base/Rtl/Log.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {

void Copy(const void* data, uint32_t bytes, void* out, uint32_t size) {
    memset(out, 0, size);
    if (data)
        memcpy(out, data, bytes < size ? bytes : size);
}

}  // namespace

bool StoreShopReadCatalog(const void* data, uint32_t bytes, StoreCatalogReply* out) {
    Copy(data, bytes, out, sizeof(*out));
    const char* fault = nullptr;
    if (bytes < offsetof(StoreCatalogReply, productCode))
        fault = "too short";
    else if (out->currency >= NET_SHOP_CURRENCIES)
        fault = "currency out of range";
    else if (out->itemCount > NET_SHOP_ITEMS)
        fault = "too many items";
    if (!fault)
        return true;
    LogWrite(LOG_TYPE_ERROR, "Store: catalog reply refused (%s): %u bytes, currency %u, %u items", fault, bytes,
             out->currency, out->itemCount);
    out->error = GC_ERROR_BAD_REPLY;
    return false;
}

bool StoreShopReadCheckout(const void* data, uint32_t bytes, StoreCheckoutReply* out) {
    Copy(data, bytes, out, sizeof(*out));
    const char* fault = nullptr;
    if (bytes < sizeof(uint32_t))
        fault = "too short";
    else if (out->currency >= NET_SHOP_CURRENCIES)
        fault = "currency out of range";
    if (!fault)
        return true;
    LogWrite(LOG_TYPE_ERROR, "Store: checkout reply refused (%s): %u bytes, currency %u", fault, bytes,
             out->currency);
    out->error = GC_ERROR_BAD_REPLY;
    return false;
}
