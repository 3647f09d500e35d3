#pragma once
// For the end-to-end tests: input and pictures without a display. With TN_TEST_DRIVE naming
// a folder, the application context looks there on each tick for a file named "command"
// (the test writes it elsewhere and renames it in, so it is whole), takes it away and runs
// its lines in order:
//   down <key> / up <key>   an engine key (0 to 116) pressed or let go, as a window's would be
//   hold <key> <ticks>      pressed now and let go that many ticks later
//   text <utf-8>            the characters typed
//   click <x> <y>           the left button pressed and let go at client pixels
//   picture <file>          the last presented frame written to the file (renamed in once
//                           whole): width and height as 32-bit little-endian words, then
//                           the rows top first as 0xAARRGGBB words
// A line it cannot read is logged and skipped. Without the variable nothing changes.

// Reads the environment; true when the folder is named.
bool MainDriveInstall();
// On each of the context's ticks.
void MainDriveOnTick();
