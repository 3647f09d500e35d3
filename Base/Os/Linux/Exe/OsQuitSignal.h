#pragma once
// Termination requests from outside the program (SIGTERM, and SIGINT from the terminal)
// become one call of the program's quit procedure on a thread of its own, the way closing
// the window asks to quit. A second request, while the first is being answered, ends the
// process the system's way.

typedef void (*OsQuitProc)();

// Once, early on the main thread; later calls do nothing.
void OsQuitSignalInstall(OsQuitProc proc);
