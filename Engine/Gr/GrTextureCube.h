#pragma once
// Cube textures. So far the device's end-of-frame step: the cube load queue, which holds
// nothing until cube texture files load.

void IGrTextureCubeEndFrame();
// Frames counted by the step; waiting loads are retried by this count.
unsigned IGrTextureCubeGetFrame();
