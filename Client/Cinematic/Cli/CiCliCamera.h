#pragma once
// Taking the game camera: the game view fills a position, a look-at point and a field of view
// when it hears UI_MSG_CINEMATIC_CAMERA, and the script turns them into its angle.

struct CineAngle;

// False (logged) when no one filled the camera or it looks straight up or down: there is then
// no angle to take, and the caller keeps the one it has.
bool CinematicCameraGetGame(CineAngle* angle, float lookAt[3]);
