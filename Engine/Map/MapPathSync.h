#pragma once
// Whether the current map's path data match the game server's. The path data mark a mismatch
// when they find one; the game client warns once the map is ready.

bool MapIsPathInSync();
void MapSetPathInSync(bool inSync);
