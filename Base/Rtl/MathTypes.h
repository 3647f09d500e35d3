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

// Critically damped followers: smoothing time in seconds, then the current
// value(s), the target(s) and the velocity(ies).
struct MathSmooth1 {
    float smoothTime, current, target, velocity;
};

struct MathSmooth2 {
    float smoothTime, current[2], target[2], velocity[2];
};

struct MathSmooth3 {
    float smoothTime, current[3], target[3], velocity[3];
};

// A colour with alpha, or any four channels that follow together.
struct MathSmooth4 {
    float smoothTime, current[4], target[4], velocity[4];
};
