#pragma once
// A fresh data archive, "Tn.dat" in a temporary folder of its own, set as the default
// archive while it is open. The folder, with whatever the test put in it, goes with the
// object.

#include "Base/Rtl/File.h"

#include <stdint.h>
#include <filesystem>
#include <string>

class TestDataArchive {
public:
    TestDataArchive() = default;
    ~TestDataArchive();
    TestDataArchive(const TestDataArchive&) = delete;
    TestDataArchive& operator=(const TestDataArchive&) = delete;

    // Starts the I/O layer and makes the folder "<name>.<random>"; opens nothing yet.
    void MakeFolder(const char* name);
    // Opens the archive in the folder and makes it the default; false when it cannot be
    // opened (error, when given, receives why).
    bool Open(unsigned flags = FILE_OPEN_READ | FILE_OPEN_WRITE, uint32_t* error = nullptr);
    // MakeFolder, then Open.
    bool Create(const char* name);
    // Clears the default and closes the archive; the folder stays. Nothing when none is open.
    void Close();

    HArchive Get() const { return m_archive; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The archive file's path as the file API takes it.
    std::u16string Path() const;
    // One stream of a file the archive holds; empty when it holds none.
    std::string Read(uint32_t fileId, unsigned stream = 0) const;

private:
    std::filesystem::path m_folder;
    HArchive m_archive = nullptr;
};
