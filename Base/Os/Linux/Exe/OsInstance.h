#pragma once
// The single-instance guard: a lock on a per-user file named "MG-Mutex-Window-" and the
// window title, in the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder in
// /tmp). The lock is held until the process ends and goes with it, however it ends.

// 0 when this is the only instance; 1 when another runs (error 0) or the guard failed
// (error: the system's error number).
int OsInstanceMutexWait(const char* title, unsigned* error);
