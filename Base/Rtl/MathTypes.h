#pragma once
// Plain records the geometry functions work on.

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

// a·x + b·y + c·z + d = 0 with (a, b, c) of unit length.
struct Plane {
    float a, b, c, d;
};

struct Circle {
    float x, y, radius;
};
