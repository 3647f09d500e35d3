#pragma once
// The operating-system end of user input. Key codes are the engine's layout-independent
// codes 0 to 116, each named by the key at that position on a US keyboard.

// The character the key at that position gives in the user's keyboard layout, 0 when it
// gives none (also for codes the input layer never produces). The layout is not read from
// the system yet: every layout is taken as the US one. Reading the current layout
// (libxkbcommon: the key's scan code through the active keymap) comes with the input layer.
char16_t OsInputGetKeyChar(unsigned key);
