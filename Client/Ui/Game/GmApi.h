#pragma once
// The game view's settings the interface hands on at start-up and from the options: the
// camera's field of view and rotation speed, kept until the game view's camera reads them.

void GmApiSetCameraFov(float degrees);
float GmApiGetCameraFov();
void GmApiSetCameraRotationSpeed(float factor);
float GmApiGetCameraRotationSpeed();
