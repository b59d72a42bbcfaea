#pragma once

// A point of the board in pixels.

struct ItemPoint
{
    int x = 0;
    int y = 0;

    friend bool operator==(const ItemPoint&, const ItemPoint&) = default;
};
