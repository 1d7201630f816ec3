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

// Opens path for reading in byte mode when it names a regular file; null for anything else
// (missing, unreadable, a directory, a FIFO, a device). Never blocks on the kind of file.
FileHandle OpenRegularFileForReading(const char* path);
