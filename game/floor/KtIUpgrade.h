#pragma once

// An object whose look an upgrade changes: it takes the upgrade's skin.

#include <string>

class KtIUpgrade
{
public:
    virtual void ApplyUpgrade(const std::string& skin) = 0;

protected:
    ~KtIUpgrade() = default;
};
