#include "Base/Rtl/Path.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"

// The system's path limit, terminator included.
static constexpr unsigned PATH_SCRATCH_CHARS = 260;

static inline bool IsSlash(char16_t c) {
    return c == '\\' || c == '/';
}

static void CopyPart(char16_t* dst, const char16_t* from, const char16_t* to) {
    if (!dst)
        return;
    size_t n = (size_t)(to - from);
    if (n > PATH_PART_CHARS - 1)
        n = PATH_PART_CHARS - 1;
    for (size_t i = 0; i < n; ++i)
        dst[i] = from[i];
    dst[n] = 0;
}

void PathSplit(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname, char16_t* ext) {
    const char16_t* driveEnd = path;
    if (path[0] && path[1] == ':') {
        driveEnd = path + 2;
    } else if (IsSlash(path[0]) && IsSlash(path[1]) && path[2] && !IsSlash(path[2])) {
        // Server, then the share when one follows.
        const char16_t* p = path + 2;
        while (*p && !IsSlash(*p))
            ++p;
        if (IsSlash(p[0]) && p[1] && !IsSlash(p[1])) {
            ++p;
            while (*p && !IsSlash(*p))
                ++p;
        }
        driveEnd = p;
    }

    const char16_t* nameStart = driveEnd;
    const char16_t* end = driveEnd;
    for (; *end; ++end) {
        if (IsSlash(*end))
            nameStart = end + 1;
    }
    const char16_t* extStart = end;
    for (const char16_t* p = nameStart; p < end; ++p) {
        if (*p == '.')
            extStart = p;
    }

    CopyPart(drive, path, driveEnd);
    CopyPart(dir, driveEnd, nameStart);
    CopyPart(fname, nameStart, extStart);
    CopyPart(ext, extStart, end);
}

static void Append(char16_t** path, char16_t* term, const char16_t* text) {
    for (; *text && *path < term; ++*path, ++text)
        **path = *text == '/' ? '\\' : *text;
}

void PathMake(char16_t* path, unsigned chars, const char16_t* drive, const char16_t* dir, const char16_t* fname,
              const char16_t* ext) {
    ASSERT(path != drive);
    ASSERT(path != dir);
    ASSERT(path != fname);
    ASSERT(path != ext);
    if (!chars)
        return;
    char16_t* start = path;
    char16_t* term = path + chars - 1;

    if (drive && *drive) {
        Append(&path, term, drive);
        if (path > start)
            ASSERT(!IsSlash(path[-1]));
    }
    if (dir && *dir) {
        Append(&path, term, dir);
        if (!IsSlash(dir[StrLen(dir) - 1]))
            Append(&path, term, u"\\");
    }
    if (fname) {
        if (IsSlash(*fname))
            ++fname;
        Append(&path, term, fname);
    }
    if (ext && *ext) {
        if (*ext != '.')
            Append(&path, term, u".");
        Append(&path, term, ext);
    }
    *path = 0;
}

void PathCombine(char16_t* dst, unsigned dstChars, const char16_t* folder, const char16_t* file) {
    ASSERT(dst);
    ASSERT(dstChars);
    char16_t scratch[PATH_SCRATCH_CHARS];
    if (dst == folder || dst == file) {
        StrCopy(scratch, dst, PATH_SCRATCH_CHARS);
        if (folder == dst)
            folder = scratch;
        if (file == dst)
            file = scratch;
    }
    PathMake(dst, dstChars, nullptr, folder, file, nullptr);
}

namespace {

struct Parts {
    char16_t drive[PATH_PART_CHARS];
    char16_t dir[PATH_PART_CHARS];
    char16_t fname[PATH_PART_CHARS];
    char16_t ext[PATH_PART_CHARS];
};

}  // namespace

static void Split(Parts* parts, char16_t* dst, unsigned dstChars, const char16_t* src) {
    ASSERT(dst);
    ASSERT(dstChars);
    ASSERT(src);
    PathSplit(src, parts->drive, parts->dir, parts->fname, parts->ext);
}

void PathAddDefaultExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars) {
    ASSERT(dst != ext);
    Parts parts;
    Split(&parts, dst, dstChars, src);
    PathMake(dst, dstChars, parts.drive, parts.dir, parts.fname, parts.ext[0] ? parts.ext : ext);
}

void PathSetExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars) {
    ASSERT(dst != ext);
    Parts parts;
    Split(&parts, dst, dstChars, src);
    PathMake(dst, dstChars, parts.drive, parts.dir, parts.fname, ext);
}

void PathRemoveExtension(char16_t* dst, const char16_t* src, unsigned dstChars) {
    Parts parts;
    Split(&parts, dst, dstChars, src);
    PathMake(dst, dstChars, parts.drive, parts.dir, parts.fname, nullptr);
}

void PathGetFolder(char16_t* dst, const char16_t* src, unsigned dstChars) {
    Parts parts;
    Split(&parts, dst, dstChars, src);
    PathMake(dst, dstChars, parts.drive, parts.dir, nullptr, nullptr);
}

void PathGetFileName(char16_t* dst, const char16_t* src, unsigned dstChars) {
    Parts parts;
    Split(&parts, dst, dstChars, src);
    PathMake(dst, dstChars, nullptr, nullptr, parts.fname, parts.ext);
}
