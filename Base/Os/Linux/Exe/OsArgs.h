#pragma once
// The process's arguments as the system handed them over: already split, UTF-8, argument 0
// the program. The vector is taken at load time; main or a test may set another. The
// system lets other users read this memory, so a secret given on the command line is
// overwritten here once it has been read, and left out when the program starts itself again.

template <class T>
class TArray;

// argv stays the caller's: wipes write into its strings. (0, null) means no arguments.
void OsArgsSet(int argc, char** argv);
char** OsArgsGetVector(int* argc);

unsigned OsArgsCount();
const char* OsArgsGet(unsigned index);

// Overwrites the characters that hold UTF-16 units [unitOffset, unitOffset + units) of the
// argument's UTF-16 form (as StrUtf8ToUtf16 converts it) with '*', in place.
void OsArgsWipe(unsigned index, unsigned unitOffset, unsigned units);
// Leaves the argument out of OsArgsGetRelaunch.
void OsArgsOmit(unsigned index);
// Appends the arguments after the program's own name that a relaunch passes on.
void OsArgsGetRelaunch(TArray<const char*>* args);
