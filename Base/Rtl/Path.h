#pragma once
// Program paths: a drive ("C:" or a "\\server\share" prefix), a folder, a file name and an
// extension. Every builder splits with PathSplit and rebuilds with PathMake, which writes
// "\" separators; the operating-system layer converts at the system-call boundary.
// Results are cut at the destination's size and always terminated.

constexpr unsigned PATH_PART_CHARS = 256;  // each part PathSplit writes, terminator included

// Any output may be null. "\" and "/" both separate; the extension starts at the last "."
// of the file name, the folder keeps its trailing separator.
void PathSplit(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname, char16_t* ext);
// Parts may be null or empty. Adds the "\" a folder lacks and the "." an extension lacks,
// and skips a file name's leading separator. path may not be one of the parts.
void PathMake(char16_t* path, unsigned chars, const char16_t* drive, const char16_t* dir, const char16_t* fname,
              const char16_t* ext);

// dst may be folder or file.
void PathCombine(char16_t* dst, unsigned dstChars, const char16_t* folder, const char16_t* file);
// The rest may write over src, never over ext.
void PathAddDefaultExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars);
void PathSetExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars);
void PathRemoveExtension(char16_t* dst, const char16_t* src, unsigned dstChars);
void PathGetFolder(char16_t* dst, const char16_t* src, unsigned dstChars);    // drive and folder
void PathGetFileName(char16_t* dst, const char16_t* src, unsigned dstChars);  // name and extension
