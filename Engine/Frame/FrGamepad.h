#pragma once
// The frame framework's gamepad input mode, as far as the network client reports it.

bool FrameIsGamepadMode();
void FrameSetGamepadMode(bool on);
