#pragma once

// The two hands of a walker as the floor objects it visits see them: each holds a product code,
// the brush "wash" or nothing (the empty text). The heroine implements it; a worker, a trash bin
// or a period item reads it in its own test before it lets her act.

#include <string>

class KtIHands
{
public:
    virtual const std::string& GetHand1() const = 0;
    virtual const std::string& GetHand2() const = 0;

protected:
    ~KtIHands() = default;
};
