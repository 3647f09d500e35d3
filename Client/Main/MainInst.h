#pragma once
// The installed-copy check at start-up: whether this copy is the installed one (or keeps
// its own data beside it), and otherwise what the user wants done: run the installed copy,
// go on with this one, or uninstall.

// False ends start-up; *failed tells a failure from the user's own choice.
bool MainInstCheck(unsigned arg, bool* failed);
bool MainInstIsInstalled();
