#pragma once
// Rectangles of the engine's small geometric services. World rectangles have y up;
// cell rectangles count rows from the top and exclude their right and bottom sides.

struct RectF {
    float x0, y0, x1, y1;
};

struct RectI {
    int x0, y0, x1, y1;
};
