#pragma once

#include <string>
#include <vector>

// Runs a program with an argument list (no shell) and collects its output.
struct ProgramResult {
    int exitCode = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& workingDirectory = {});
