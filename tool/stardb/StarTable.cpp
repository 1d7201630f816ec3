/*
 * Reads the star table text into StarDatabase stars line by line. Parse skips blank and '#' lines
 * and hands each other line to ParseLine, which demands exactly four whitespace-separated fields,
 * checks each one's range and turns the angles into radians. The first bad line, or a star beyond
 * kMaxStars, ends the parse with an error naming the line number.
 */
#include "StarTable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace StarTable {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The whole field as a finite number.
bool ReadNumber(const std::string& field, double& value)
{
    if (field.empty()) return false;
    char* end = nullptr;
    // strtod must consume the whole field, so "12abc" fails; "inf" and "nan" parse but isfinite
    // rejects them.
    value = std::strtod(field.c_str(), &end);
    return end == field.c_str() + field.size() && std::isfinite(value);
}

std::string LineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

bool ParseLine(const std::string& text, int line, StarDatabase::Star& star, std::string& error)
{
    std::istringstream fields(text);
    std::string ra, dec, magnitude, spectralClass, extra;
    // A fifth field also fails: reading extra only succeeds when something follows the class.
    if (!(fields >> ra >> dec >> magnitude >> spectralClass) || (fields >> extra)) {
        error = LineError(line, "expected four fields: right ascension, declination, magnitude, class");
        return false;
    }
    double hours = 0.0, degrees = 0.0, mag = 0.0;
    if (!ReadNumber(ra, hours) || hours < 0.0 || hours > 24.0) {
        error = LineError(line, "right ascension '" + ra + "' is not 0 to 24 hours");
        return false;
    }
    if (!ReadNumber(dec, degrees) || degrees < -90.0 || degrees > 90.0) {
        error = LineError(line, "declination '" + dec + "' is not -90 to 90 degrees");
        return false;
    }
    // There is no lower bound, since bright stars have negative magnitudes, such as -1.46.
    if (!ReadNumber(magnitude, mag) || mag > StarDatabase::kFaintestMagnitude) {
        error = LineError(line, "magnitude '" + magnitude + "' is not a number of at most 8");
        return false;
    }
    if (spectralClass.size() != 1 || !std::isalpha(static_cast<unsigned char>(spectralClass[0]))) {
        error = LineError(line, "class '" + spectralClass + "' is not one letter");
        return false;
    }
    // 24 hours and 360 degrees both map to 2π: 6 hours gives 6 / 12 · π = π/2, and -90 degrees
    // gives -π/2.
    star.rightAscension = static_cast<float>(hours / 12.0 * kPi);
    star.declination = static_cast<float>(degrees / 180.0 * kPi);
    star.magnitude = static_cast<float>(mag);
    // Stored upper case, so "a" becomes 'A'.
    star.spectralClass = static_cast<char>(std::toupper(static_cast<unsigned char>(spectralClass[0])));
    return true;
}

} // namespace

bool Parse(const std::string& text, std::vector<StarDatabase::Star>& stars, std::string& error)
{
    stars.clear();
    std::istringstream lines(text);
    std::string line;
    // number counts every line, skipped ones too, so an error names the line as it stands in the
    // file.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        StarDatabase::Star star;
        if (!ParseLine(line, number, star, error)) return false;
        // Checked before the push, so exactly kMaxStars stars are allowed and the next valid line
        // fails.
        if (stars.size() == StarDatabase::kMaxStars) {
            error = LineError(number, "more than " + std::to_string(StarDatabase::kMaxStars) + " stars");
            return false;
        }
        stars.push_back(star);
    }
    return true;
}

} // namespace StarTable
