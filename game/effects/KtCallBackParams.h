#pragma once

// The parameter set of one timeline control: named values of the types the effect document
// declares for the control's function. Each value keeps its type and is converted when read,
// so an int or bool parameter read as a float gives its value.

#include <map>
#include <string>
#include <variant>

class KtCallBackParams
{
public:
    // Store a value, replacing any earlier value of that name.
    void SetFloat(const std::string& name, float value) { mValues[name] = value; }
    void SetInt(const std::string& name, int value) { mValues[name] = value; }
    void SetBool(const std::string& name, bool value) { mValues[name] = value; }

    // The stored value converted to the asked type (true is 1); without one, out = default and
    // false.
    bool GetFloat(const std::string& name, float& out, float defaultValue) const;
    bool GetInt(const std::string& name, int& out, int defaultValue) const;
    bool GetBool(const std::string& name, bool& out, bool defaultValue) const;

    bool Has(const std::string& name) const { return mValues.count(name) != 0; }
    size_t Size() const { return mValues.size(); }

private:
    using Value = std::variant<int, float, bool>;
    std::map<std::string, Value> mValues;
};
