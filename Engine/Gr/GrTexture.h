#pragma once
// Two-dimensional textures. So far only the flush step the device runs: textures whose
// pixels changed become update commands for the devices that created them. No texture
// objects exist yet, so nothing is ever dirty.

void IGrTextureFlushUpdates();
