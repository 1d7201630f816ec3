#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open C stream that closes itself.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// path as the system reads it: backslashes in scripts' paths become '/'. Null reads as "".
std::string NativePath(const char* path);

// Opens path with the given fopen mode. Backslashes in scripts' paths are read as '/'.
FileHandle OpenNativeFile(const char* path, const char* mode);
