#pragma once
// The agent views' entry points the interface calls. Drawing of the agent views is counted:
// every AvDisableDraw needs an AvEnableDraw before the views draw again.

void AvDisableDraw();
void AvEnableDraw();
bool AvIsDrawEnabled();
