#pragma once
// Installing the program: its file written into the chosen folder, the product's registry
// values, desktop entries in the user's programs menu (with the two web links) and on the
// desktop, and the installed copy started. Every step can be done and undone, so a failure
// part-way rolls back what was done, and the same steps undone uninstall it. The first
// scoped step to succeed chooses between the machine's and the user's scope; the registry's
// machine root is read-only here, so an installation is always the user's.

#include <stddef.h>
#include <stdint.h>

// The install strings, in the user's language (the embedded texts 27 to 41).
constexpr unsigned IN_STRINGS = 15;
enum : unsigned {
    IN_STR_PRODUCT = 0,
    IN_STR_INVALID_FOLDER = 4,
    IN_STR_CREATE_FAILED = 5,
    IN_STR_WEB_NAME = 9,
    IN_STR_SUPPORT_NAME = 10,
    IN_STR_WEB_URL = 11,
    IN_STR_SUPPORT_URL = 12,
    IN_STR_DISK_SPACE = 13,
    IN_STR_UNINSTALLED = 14,
};

// Once at start-up; the strings are kept, not copied.
void InInstallInit(const char* const strings[IN_STRINGS]);
const char* InStrGet(unsigned index);
void InStrGetWide(unsigned index, unsigned chars, char16_t* dest);
const char16_t* IInStrGetLocalizedGameName();

// The product's values in "Software\Mossgate\Tarnwold", the user's root first.
bool InGetInstallPath(unsigned chars, char16_t* out);  // "Path" as a full path, else empty
void InGetCdPath(char16_t* out, unsigned chars);
uint32_t InGetTerritory();  // 0xFFFFFFFF when neither root has it
// Only for an installation, under the root its "Path" is in.
void InSetTerritory(uint32_t value);
void InSetChapter(unsigned chapter);

// Installs image as target and starts it through the update's launcher (Base/Os/Linux/
// OsPatch.h): on true the caller ends the process. False when a step failed and the run was
// rolled back.
bool InInstallRun(const void* image, size_t bytes, const char16_t* target, bool imageSwitch);

// Uninstalls the installation "Path" names, the running program included, when that path
// is one: a plain file of the program's name, not a link, holding a program. False when
// there was nothing to remove; the caller then says nothing, else it shows
// IN_STR_UNINSTALLED with the product name as caption.
bool InUninstall();
