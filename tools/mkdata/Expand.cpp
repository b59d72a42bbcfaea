/*
 * Replaces ${...} in a text with values, using a small arithmetic evaluator. The text expander
 * finds each placeholder, splits off an optional width, and either inserts a named value as it
 * stands or has the rest computed and formatted as a number. The evaluator has one method per
 * precedence level, each calling the next tighter one, and parentheses lead back to the loosest;
 * they share one read position that only moves forward. Malformed input is reported as
 * std::invalid_argument, which callers are expected to turn into a message with a place.
 */
#include "tools/mkdata/Expand.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Mkdata {

namespace {

// Recursive-descent evaluation of one expression.
class Evaluator
{
public:
    Evaluator(const std::string& text, const Values& values) : mText(text), mValues(values) {}

    // Text left after a complete expression is an error, so "1 2" is rejected instead of giving 1.
    double Run()
    {
        const double value = Sum();
        Skip();
        if (mPos != mText.size())
            throw std::invalid_argument("unexpected '" + mText.substr(mPos) + "' in expression '" + mText +
                                        "'");
        return value;
    }

private:
    void Skip()
    {
        while (mPos < mText.size() && std::isspace(static_cast<unsigned char>(mText[mPos])))
            ++mPos;
    }

    // Folds from left to right, so 10 - 3 - 2 is 5. Each operand is a whole product, which is what
    // makes * bind tighter than +.
    double Sum()
    {
        double value = Product();
        for (;;) {
            Skip();
            if (mPos < mText.size() && (mText[mPos] == '+' || mText[mPos] == '-')) {
                const char op = mText[mPos++];
                const double right = Product();
                value = op == '+' ? value + right : value - right;
            } else {
                return value;
            }
        }
    }

    double Product()
    {
        double value = Unary();
        for (;;) {
            Skip();
            if (mPos < mText.size() && (mText[mPos] == '*' || mText[mPos] == '/' || mText[mPos] == '%')) {
                const char op = mText[mPos++];
                const double right = Unary();
                if (op == '*') {
                    // The zero test below comes after this branch, so it guards both / and % while
                    // multiplying by zero stays allowed.
                    value *= right;
                } else if (right == 0) {
                    throw std::invalid_argument("division by zero in expression '" + mText + "'");
                } else if (op == '/') {
                    value /= right;
                } else {
                    // The result takes the sign of the left operand, so -7 % 3 is -1, and decimals
                    // work too: 7.5 % 2 is 1.5.
                    value = std::fmod(value, right);
                }
            } else {
                return value;
            }
        }
    }

    // Calls itself, so "--3" is 3 and "2 * -3" needs no parentheses. There is no unary plus; "+3"
    // ends in the error of Primary.
    double Unary()
    {
        Skip();
        if (mPos < mText.size() && mText[mPos] == '-') {
            ++mPos;
            return -Unary();
        }
        return Primary();
    }

    // Reads a parenthesised expression, a number or a name, and consumes exactly that. An empty
    // expression fails here, since every level reaches this method before it looks for an
    // operator.
    double Primary()
    {
        Skip();
        if (mPos >= mText.size())
            throw std::invalid_argument("expression '" + mText + "' ends too soon");
        const char c = mText[mPos];
        if (c == '(') {
            ++mPos;
            const double value = Sum();
            Skip();
            if (mPos >= mText.size() || mText[mPos] != ')')
                throw std::invalid_argument("missing ')' in expression '" + mText + "'");
            ++mPos;
            return value;
        }
        // Exponents are not read: in "1e3" the number ends at 1 and Run then rejects the rest.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            const size_t start = mPos;
            while (mPos < mText.size() &&
                   (std::isdigit(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '.'))
                ++mPos;
            return std::stod(mText.substr(start, mPos - start));
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = mPos;
            while (mPos < mText.size() &&
                   (std::isalnum(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '_'))
                ++mPos;
            const std::string name = mText.substr(start, mPos - start);
            auto found = mValues.find(name);
            if (found == mValues.end())
                throw std::invalid_argument("unknown value '" + name + "'");
            try {
                // The whole text of the value must be a number. For "12px" only 2 of 4 characters
                // are used, so it falls through to the same error as a text that does not convert
                // at all.
                size_t used = 0;
                const double value = std::stod(found->second, &used);
                if (used == found->second.size())
                    return value;
            } catch (const std::exception&) {
            }
            throw std::invalid_argument("value '" + name + "' is not a number: '" + found->second + "'");
        }
        throw std::invalid_argument("unexpected '" + std::string(1, c) + "' in expression '" + mText + "'");
    }

    // Both are references, so the text and the values must outlive the evaluator; EvaluateNumber
    // uses it up within one statement.
    const std::string& mText;
    const Values& mValues;
    size_t mPos = 0;
};

bool IsPlainName(const std::string& text)
{
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

} // namespace

double EvaluateNumber(const std::string& expression, const Values& values)
{
    return Evaluator(expression, values).Run();
}

std::string FormatNumber(double value)
{
    // The tolerance hides floating-point residue, so 2.9999999999 is written as 3. The upper bound
    // keeps the rounded value well within long long.
    if (std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(std::llround(value)));
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string result = text;
    // 2.5 is printed as 2.500000 and cut back to 2.5. The point stops this loop, so zeros of the
    // whole part stay; a point left at the end, as from 1.0000001, is dropped afterwards.
    while (!result.empty() && result.back() == '0')
        result.pop_back();
    if (!result.empty() && result.back() == '.')
        result.pop_back();
    return result;
}

// Copies plain text through and continues after each closing brace, so an inserted value that
// itself contains ${ is not expanded again. The first '}' after the opening ends the placeholder.
std::string ExpandText(const std::string& text, const Values& values)
{
    std::string result;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("${", pos);
        if (open == std::string::npos) {
            result.append(text, pos, std::string::npos);
            break;
        }
        result.append(text, pos, open - pos);
        const size_t close = text.find('}', open + 2);
        if (close == std::string::npos)
            throw std::invalid_argument("'${' without '}'");
        std::string inner = text.substr(open + 2, close - open - 2);
        int width = 0;
        const size_t colon = inner.rfind(':');
        // The part after the last colon is a width of one or two digits. A width of 0 acts as if
        // none were given.
        if (colon != std::string::npos) {
            const std::string format = inner.substr(colon + 1);
            if (format.empty() || format.size() > 2 ||
                format.find_first_not_of("0123456789") != std::string::npos)
                throw std::invalid_argument("bad width '" + format + "' in '${" + inner + "}'");
            width = std::stoi(format);
            inner.resize(colon);
        }
        auto named = values.find(inner);
        // A plain name without a width is inserted as text, so it need not be a number and keeps
        // its form: with n as "007", ${n} gives 007 but ${n+0} gives 7. Unknown names fall to the
        // evaluator, which reports them.
        if (IsPlainName(inner) && named != values.end() && width == 0) {
            result += named->second;
        } else {
            const double value = EvaluateNumber(inner, values);
            std::string number = FormatNumber(value);
            if (width > 0) {
                // The minus sign is set aside while padding and does not count towards the width:
                // with ":03", 7 becomes 007 and -7 becomes -007. Longer numbers are not cut.
                const bool negative = !number.empty() && number[0] == '-';
                std::string digits = negative ? number.substr(1) : number;
                while (static_cast<int>(digits.size()) < width)
                    digits.insert(digits.begin(), '0');
                number = (negative ? "-" : "") + digits;
            }
            result += number;
        }
        pos = close + 1;
    }
    return result;
}

} // namespace Mkdata
