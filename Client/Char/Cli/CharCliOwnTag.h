#pragma once
// The character context's own-tag flag: while set, the own character's name carries no
// guild tag.

// False in a fresh context.
bool CharCliIsOwnTagHidden();
void CharCliSetOwnTagHidden(bool hidden);
