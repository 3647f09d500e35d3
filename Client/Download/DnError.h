#pragma once
// The download module's error window: a message and an OK button on the classic screen, for
// the failures that end start-up (another copy running, an archive that cannot be opened).

// message: UTF-8. Returns when OK is pressed or the window is closed.
void DnErrorShow(const char* message);
