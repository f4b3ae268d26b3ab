#pragma once

#include <optional>
#include <string>
#include <vector>

/** The values a command-line option takes, and how messages and help texts name them. */
namespace command_line
{
/** The numbers an option takes: a range, whole numbers in a range, or a few values. */
class Range
{
public:
    /** From minimum to maximum, both included; unit and note follow the maximum in texts. */
    static Range between (double minimum, double maximum, std::string unit = {}, std::string note = {});

    /** Above minimum (not itself) and at most maximum. */
    static Range above (double minimum, double maximum, std::string unit = {}, std::string note = {});

    /** Whole numbers from minimum to maximum. */
    static Range wholeBetween (double minimum, double maximum);

    /** Only these values. */
    static Range oneOf (std::vector<double> values);

    bool contains (double value) const;

    /** "from -90 to 0 dB", "above 0 and at most 60 s", "a whole number from 1 to 65536",
        "44100, 48000 or 96000"
    */
    std::string text() const;

    /** "-90 to 0 dB", "1-65536", for a help text. */
    std::string shortText() const;

private:
    Range() = default;

    double minimum = 0.0, maximum = 0.0;
    std::string unit, note;
    bool wholeNumbers = false, minimumExcluded = false;
    std::vector<double> values;
};

/** A number as messages write it: "0.5", "-90", "86400". */
std::string numberText (double value);

/** "a, b or c" */
std::string listText (const std::vector<std::string>& words, const std::string& lastJoint = " or ");

/** A value as messages quote it: escaped where it is not printable, cut short, '' when empty. */
std::string shown (const std::string& value);

/** The number a value gives within the range, or why not ("1e2: not a number", "3: must be
    from -90 to 0 dB"). Numbers are read by the product's one number reader.
*/
struct NumberCheck
{
    std::optional<double> number;
    std::string problem;
};

NumberCheck checkNumber (const std::string& value, const Range&);

/** Empty when the value is one of the words, in any case; else "VALUE: must be a, b or c". */
std::string checkWord (const std::string& value, const std::vector<std::string>& words);

std::string lowerCase (std::string);
} // namespace command_line
