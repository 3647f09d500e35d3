#include "Client/Ui/Game/CharCreate/CrDownload.h"

#include "Client/Composite/CpsEnum.h"
#include "Client/Item/Cli/ItCliApi.h"

#include <algorithm>

void CrItemFileList(uint32_t item, std::vector<uint32_t>* files) {
    files->clear();
    // An item the module dropped meanwhile has nothing left to wait for.
    if (!ItemCliValidate(item))
        return;
    const ItemCliData& data = ItemCliGetData(item);
    if (data.flags & CR_ITEM_FLAG_COMPOSITE)
        CompositeEnumFiles(1, &data.fileId, files);
    else
        files->push_back(data.fileId);
    files->erase(std::remove(files->begin(), files->end(), 0u), files->end());
}
