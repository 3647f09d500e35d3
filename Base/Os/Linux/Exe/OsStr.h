#pragma once
// Text for the operating system. The system's narrow ("ANSI") text is UTF-8 here.
// Results are always terminated; text that does not fit is cut at a whole character.
// Both return the units written without the terminator (0 for a size of 0).

unsigned OsStrWideToAnsi(char* dest, const char16_t* source, unsigned destChars);
unsigned OsStrAnsiToWide(char16_t* dest, const char* source, unsigned destChars);
