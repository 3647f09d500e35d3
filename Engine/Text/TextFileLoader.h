#pragma once
// What the text cache asks of the file layer to read a string file, behind an interface so
// that the cache can also be fed from memory. Reads complete asynchronously: the cache opens
// a file, polls it from its tick until its read is done, takes the bytes, gives them back
// and closes the file.

#include <stdint.h>

class CTextFileLoader {
public:
    // The data-archive file id that an archive path names; 0 for any other path.
    virtual uint32_t GetArchiveFileId(const char16_t* path) = 0;
    // Starts reading the whole file; null when it cannot be opened (yet).
    virtual void* Open(const char16_t* path) = 0;
    virtual bool IsReadDone(void* file) = 0;
    // The file's bytes, valid until ReleaseData; only once the read is done.
    virtual const uint8_t* ReadAll(void* file, unsigned* bytes) = 0;
    virtual void ReleaseData(void* file, const uint8_t* data) = 0;
    virtual void Close(void* file) = 0;

protected:
    ~CTextFileLoader() = default;
};

// The loader over the program's file layer (data archive and stand-alone files), every text
// context's loader until another is set.
CTextFileLoader* TextFileLoaderGetDefault();
