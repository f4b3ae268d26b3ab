/*
 * Describes the values an option accepts and words the messages about them. A Range is either a
 * list of values or an interval with flags; contains and the text methods test the list first, so
 * the interval's fields count only when it is empty. checkNumber and checkWord return an empty
 * problem on success, and otherwise quote the value through shown before saying what is wrong.
 */
#include "value_checks.h"

#include "session.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace command_line
{
Range Range::between (double minimum, double maximum, std::string unit, std::string note)
{
    Range range;
    range.minimum = minimum;
    range.maximum = maximum;
    range.unit = std::move (unit);
    range.note = std::move (note);
    return range;
}

Range Range::above (double minimum, double maximum, std::string unit, std::string note)
{
    auto range = between (minimum, maximum, std::move (unit), std::move (note));
    range.minimumExcluded = true;
    return range;
}

Range Range::wholeBetween (double minimum, double maximum)
{
    auto range = between (minimum, maximum);
    range.wholeNumbers = true;
    return range;
}

Range Range::oneOf (std::vector<double> values)
{
    // The list must not be empty: without values the range reads as an interval, here from 0 to 0.
    Range range;
    range.values = std::move (values);
    return range;
}

bool Range::contains (double value) const
{
    if (! values.empty())
        return std::find (values.begin(), values.end(), value) != values.end();

    // NaN fails these comparisons, so no interval holds it.
    const auto aboveMinimum = minimumExcluded ? value > minimum : value >= minimum;
    return aboveMinimum && value <= maximum && (! wholeNumbers || value == std::floor (value));
}

std::string Range::text() const
{
    if (! values.empty())
    {
        std::vector<std::string> words;

        for (const auto value : values)
            words.push_back (numberText (value));

        return listText (words);
    }

    // The note is joined without a space, so it has to bring its own separator.
    const auto ending = (unit.empty() ? "" : " " + unit) + note;

    if (minimumExcluded)
        return "above " + numberText (minimum) + " and at most " + numberText (maximum) + ending;

    return (wholeNumbers ? "a whole number from " : "from ") + numberText (minimum) + " to " + numberText (maximum) + ending;
}

std::string Range::shortText() const
{
    if (! values.empty())
        return text();

    if (minimumExcluded)
        return text();

    // Unlike text(), this leaves out that the numbers must be whole: such a range reads just "1 to
    // 65536".
    return numberText (minimum) + " to " + numberText (maximum) + (unit.empty() ? "" : " " + unit) + note;
}

std::string numberText (double value)
{
    // A stream writes six significant digits by default: 86400 stays as it is, but 1234567 becomes
    // "1.23457e+06".
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string listText (const std::vector<std::string>& words, const std::string& lastJoint)
{
    std::string text;

    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : (i + 1 == words.size() ? lastJoint : ", ")) + words[i];

    return text;
}

std::string shown (const std::string& value)
{
    return value.empty() ? "''" : session::printable (value);
}

NumberCheck checkNumber (const std::string& value, const Range& range)
{
    const auto number = session::parseNumber (value);

    if (! number)
        return { std::nullopt, shown (value) + ": not a number" };

    if (! range.contains (*number))
        return { std::nullopt, shown (value) + ": must be " + range.text() };

    return { number, {} };
}

std::string lowerCase (std::string text)
{
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c)
                    { return (char) std::tolower (c); });
    return text;
}

std::string checkWord (const std::string& value, const std::vector<std::string>& words)
{
    // Only the value is lowered, so the words themselves must be in lower case to match.
    if (std::find (words.begin(), words.end(), lowerCase (value)) != words.end())
        return {};

    return shown (value) + ": must be " + listText (words);
}
} // namespace command_line
