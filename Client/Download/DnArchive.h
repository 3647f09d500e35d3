#pragma once
// The local data archive beside the program ("<short name>.dat", read-write, created or
// repaired on open) and the optional read-only snapshot ("<short name>.snapshot"), kept open
// for the file client and the rest of the program; and the description of installation discs.

#include "Base/Rtl/File.h"

#include <stdint.h>

// open false only counts a reference. The folder is the program's unless a test set another.
bool DnArchiveOpen(bool open);
void DnArchiveClose();
void DnArchiveSetAutoFlush(bool on);
ExeFile* DnArchiveGetInterface();
ExeFile* DnArchiveGetStaticInterface();  // null without a snapshot
// Tests only: the folder holding the archives, without a trailing separator; null restores
// the program's.
void IDnArchiveSetFolder(const char16_t* folder);

// Copies the data archives of the installation discs into the data archive, disc by disc,
// prompting for each; only when the installation names a disc folder (true at once when it
// names none). False when the user gave up.
bool DnArchiveInstallFromDisc();
// The disc window's bar: the part of the series copied, from the disc's share of it, never
// above 100 whatever sizes the description gives.
unsigned IDnArchiveDiscPercent(uint64_t sectionStart, uint64_t done, uint64_t total, uint64_t discBytes,
                               uint64_t seriesBytes);

// "CDROM.ini", section "CDROM", beside the disc folder.
struct DnDiscInfo {
    uint32_t discBytes;    // this disc's archive
    uint32_t seriesBytes;  // the whole series
    uint32_t disc;         // from 1
    uint32_t discCount;
    uint32_t chapter;
};
// The description is on a disc: values that no series can have fail it, with a logged reason.
bool DnArchiveParseDiscInfo(const char16_t* text, unsigned chars, DnDiscInfo* info);
