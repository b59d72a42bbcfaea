#pragma once

// What a status indicator (bubble, patience meter, tidiness meter) reads of its owner every
// frame. Customers and workers implement it; the indicators know their owners only through it.

#include <string>

class KIStatSrc
{
public:
    // The owner has something to show.
    virtual bool HasStatus() = 0;
    // The owner is busy (a thinking customer, a working worker).
    virtual bool IsBusy() = 0;
    // Alert state; customers and workers answer false.
    virtual bool IsAlert() = 0;
    // The meter value (a customer's patience, a worker's tidiness, 0..100); false: none.
    virtual bool GetLevel(float& level) = 0;
    // The clip name of the bubble's content: a product code, "ready", "think", "scandal", or a
    // worker's word.
    virtual bool GetStatusWord(std::string& word) = 0;
    // The clip name of the bubble's frame.
    virtual bool GetStatusGroup(std::string& group) = 0;
    // The product a worker makes; customers answer false.
    virtual bool GetProductType(std::string& product) = 0;

protected:
    ~KIStatSrc() = default;
};
