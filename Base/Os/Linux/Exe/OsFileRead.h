#pragma once
// Reading a whole stand-alone file at once, for the few callers that need its bytes before
// the file objects run (command-line response files).

// The contents in a heap block (freed with MemFree), followed by four zero bytes that count
// in neither *bytes nor the file; null when the path names no readable regular file.
void* OsFileReadAll(const char16_t* path, unsigned* bytes);
