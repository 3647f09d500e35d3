#pragma once
// For targets whose loader takes a path: the input written to a file of the process's own in
// the temporary folder (TMPDIR, else /tmp), named after the target and the process.

#include "Base/Rtl/StrConv.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class FuzzInputFile {
public:
    explicit FuzzInputFile(const char* target) {
        const char* dir = getenv("TMPDIR");
        m_name = std::string(dir && dir[0] ? dir : "/tmp") + "/" + target + "." + std::to_string(getpid());
        StrUtf8ToUtf16(m_path, sizeof(m_path) / sizeof(m_path[0]), m_name.c_str());
    }
    // The file holds the input's bytes from here on; a file that cannot be written stops the
    // target.
    void Write(const uint8_t* data, size_t size) const {
        FILE* file = fopen(m_name.c_str(), "wb");
        if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0)
            abort();
    }
    const char16_t* Path() const { return m_path; }
    void Remove() const { remove(m_name.c_str()); }

private:
    std::string m_name;
    char16_t m_path[1024];
};
