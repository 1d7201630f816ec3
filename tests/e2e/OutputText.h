#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Looking through what a run or the engine logged.

inline bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// How often piece occurs in text, occurrences not overlapping.
inline int Occurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

// Every reported error, each from "*** ERROR" to the end of its line.
inline std::vector<std::string> ErrorLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (std::size_t at = output.find("*** ERROR"); at != std::string::npos; at = output.find("*** ERROR", at + 1))
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    return lines;
}
