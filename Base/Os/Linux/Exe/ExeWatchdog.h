#pragma once
// The deadlock watchdog: every 5,000 ms it writes a deadlock report while the report key
// chord (Ctrl, Shift, Alt, D and L together) is held.

enum : unsigned {
    WATCHDOG_FLAG_KEY_CHORD = 1,
};

// flags = (flags | set) & ~clear; a non-zero set starts the thread once.
void WatchdogStart(unsigned set, unsigned clear);
// Part of the thread shutdown.
void WatchdogStop();

// The input layer tells the watchdog whether the chord is held; until then it never is.
typedef bool (*WatchdogChordProc)();
void WatchdogSetChordProc(WatchdogChordProc proc);
