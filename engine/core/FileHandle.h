#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open C stream that closes itself.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path with the given fopen mode. Backslashes in scripts' paths are read as '/'.
FileHandle OpenNativeFile(const char* path, const char* mode);
