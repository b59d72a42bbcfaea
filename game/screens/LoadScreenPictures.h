#pragma once
// Which of the load screen's three cafe pictures a level load shows. The career's first level
// of the second and third cafe (16 and 36) still shows the previous cafe's picture.
#include <array>

// picture: 1 to 3 (the survival cafe, or the career cafe of the level); level: its number.
inline std::array<bool, 3> LoadScreenPictures(int picture, int level)
{
    return {picture == 1 || (picture == 2 && level == 16),
            (picture == 2 && level != 16) || (picture == 3 && level == 36), picture == 3 && level != 36};
}
