#include "Tests/Support/TestDataArchive.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Handle.h"
#include "Tests/Support/TestSupport.h"

TestDataArchive::~TestDataArchive() {
    Close();
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

void TestDataArchive::MakeFolder(const char* name) {
    IoInit();
    m_folder = TestMakeTempFolder(name);
}

bool TestDataArchive::Open(unsigned flags, uint32_t* error) {
    m_archive = FileOpenArchive(Path().c_str(), flags, error, nullptr);
    if (!m_archive)
        return false;
    FileSetDefaultArchive(m_archive);
    return true;
}

bool TestDataArchive::Create(const char* name) {
    MakeFolder(name);
    return Open();
}

void TestDataArchive::Close() {
    if (!m_archive)
        return;
    FileSetDefaultArchive(nullptr);
    HandleClose(m_archive);
    m_archive = nullptr;
}

std::u16string TestDataArchive::Path() const {
    // Temporary folders are named in ASCII.
    std::string name = (m_folder / "Tn.dat").string();
    return std::u16string(name.begin(), name.end());
}

std::string TestDataArchive::Read(uint32_t fileId, unsigned stream) const {
    std::string out;
    if (HFile file = FileOpenArchiveId(m_archive, fileId, stream, FILE_OPEN_READ, nullptr)) {
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        out.assign((const char*)data, bytes);
        FileReleaseData(file, data);
        HandleClose(file);
    }
    return out;
}
