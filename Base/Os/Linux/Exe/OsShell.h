#pragma once
// Handing a web address or a document to the desktop: the user's default browser or viewer
// opens it (xdg-open), as a program of its own that this one neither waits for nor watches.

// target is the one argument the opener gets, as it stands (no shell reads it). False when
// the opener could not be started.
bool OsShellOpen(const char* target);
