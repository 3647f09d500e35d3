#include "Client/Ui/Game/CharCreate/CrSound.h"

#include "Base/Rtl/File.h"
#include "Client/Ui/UiServices.h"

void CrPlaySound(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    UiPlaySound(path, false);
}
