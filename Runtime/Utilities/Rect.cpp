/*
 * Clips a rectangle in place to its overlap with another by clamping each edge, then rebuilding
 * the size from the clamped edges.
 */
#include "Runtime/Utilities/Rect.h"

namespace Velto {

void IntersectRect(Rectf& a, const Rectf& b)
{
    float aRight = a.x + a.width;
    float aTop = a.y + a.height;
    const float bRight = b.x + b.width;
    const float bTop = b.y + b.height;

    if (a.x < b.x)
        a.x = b.x;
    if (aRight > bRight)
        aRight = bRight;
    if (a.y < b.y)
        a.y = b.y;
    if (aTop > bTop)
        aTop = bTop;

    // Example: a = (0, 0, 10, 10) and b = (20, 0, 5, 5). x becomes 20 and the right edge stays 10,
    // so a width of -10 is clamped to 0.
    a.width = aRight - a.x;
    if (a.width < 0.0f)
        a.width = 0.0f;
    a.height = aTop - a.y;
    if (a.height < 0.0f)
        a.height = 0.0f;
}

}   // namespace Velto
