#pragma once
// The screenshot key: a shot is asked for, with or without the interface, and taken once
// the next frame has been drawn.

// Without the interface, it is hidden until the shot is taken.
void UiScreenshotRequest(bool withInterface);
bool UiScreenshotIsPending();
// After the frame is drawn: reads the picture back; false when none was asked for.
bool UiScreenshotTake();
