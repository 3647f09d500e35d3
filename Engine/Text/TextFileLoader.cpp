#include "Engine/Text/TextFileLoader.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"

namespace {

class CFileApiLoader : public CTextFileLoader {
public:
    uint32_t GetArchiveFileId(const char16_t* path) override { return ExtractArchiveFileId(path, nullptr); }

    void* Open(const char16_t* path) override { return FileOpenPath(path, FILE_OPEN_READ, nullptr); }

    bool IsReadDone(void* file) override { return FileIsReadDone((HFile)file); }

    const uint8_t* ReadAll(void* file, unsigned* bytes) override {
        uint32_t size = 0;
        const uint8_t* data = (const uint8_t*)FileReadAll((HFile)file, &size);
        *bytes = size;
        return data;
    }

    void ReleaseData(void* file, const uint8_t* data) override { FileReleaseData((HFile)file, (void*)data); }

    void Close(void* file) override { HandleClose((HFile)file); }
};

}  // namespace

CTextFileLoader* TextFileLoaderGetDefault() {
    static CFileApiLoader s_loader;
    return &s_loader;
}
