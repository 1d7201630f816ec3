#pragma once

#include "assets/StarDatabase.h"

#include <string>
#include <vector>

// The plain text table of stars that vek_stardb turns into a star database. One star per
// line, four fields separated by blanks:
//
//     right-ascension-hours  declination-degrees  visual-magnitude  spectral-class
//     6.7525                 -16.716              -1.46             A
//
// Right ascension 0 to 24 hours, declination -90 to 90 degrees, magnitude at most 8, the
// class one letter (O, B, A, F, G, K, M; others draw as G). Blank lines and lines starting
// with '#' are skipped.
namespace StarTable {

// Fills stars from the table text. On failure returns false with error naming the line
// ("line 3: declination 95 is outside -90 to 90"); stars then holds what came before.
bool Parse(const std::string& text, std::vector<StarDatabase::Star>& stars, std::string& error);

} // namespace StarTable
