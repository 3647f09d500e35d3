#pragma once
// The optional libraries (OpenGL ES with EGL, OpenAL) and the licence notes. The libraries
// are the system's own, found by soname through the dynamic loader: nothing is taken out of
// the data archive, written beside the program or into a temporary folder, and loaded.
// A library that is absent only logs; the feature is then off.

constexpr const char* GC_SONAME_EGL = "libEGL.so.1";
constexpr const char* GC_SONAME_GLES = "libGLESv2.so.2";
constexpr const char* GC_SONAME_OPENAL = "libopenal.so.1";
constexpr const char16_t* GC_LICENSE_NOTES_NAME = u"THIRD-PARTY-LICENSES.md";
constexpr unsigned GC_LICENSE_NOTES_FILE_ID = 382146;

// fatal stays false: loading by soname has no case that must stop start-up.
bool GcLoadGlesLibraries(bool* fatal);  // both or neither stay loaded
void GcFreeGlesLibraries();
bool GcGlesLoaded();
bool GcLoadOpenAl(bool* fatal);
void GcFreeOpenAl();
bool GcOpenAlLoaded();

// Writes the archive's licence notes into folder (null: the program's) unless a file with
// the same bytes is there; false when there are none to write or the file cannot be made.
bool GcWriteLicenseNotes(const char16_t* folder);
