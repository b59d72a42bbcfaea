#pragma once

// The small expansion language shared by every source: "${expr}" in a text is replaced by the
// value of expr, an integer or decimal expression over named values with + - * / % and
// parentheses, or a plain name whose value is a text. "${expr:03}" pads an integer with zeros
// to three digits. Values are kept as texts.

#include <map>
#include <string>

namespace Mkdata {

using Values = std::map<std::string, std::string>;

// The text with every ${...} replaced. Throws std::invalid_argument with a reason when an
// expression is malformed or names an unknown value.
std::string ExpandText(const std::string& text, const Values& values);

// The value of one expression (without the ${ }), as a number.
double EvaluateNumber(const std::string& expression, const Values& values);

// A number as the sources write it: integers without a decimal point, others with up to six
// decimals and no trailing zeros.
std::string FormatNumber(double value);

} // namespace Mkdata
