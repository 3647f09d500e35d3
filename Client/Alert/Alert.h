#pragma once
// A short message in a small stand-alone window that needs no graphics device, for when the
// game cannot show its own dialogs. The caller's thread runs the window until it is closed.
// Texts are UTF-8.

// urlId: the web page the window's link opens (Base/Services/Url.h).
void AlertShow(const char* message, unsigned urlId);
// True when Yes closed the window.
bool AlertAsk(const char* message, const char* second, unsigned urlId);
