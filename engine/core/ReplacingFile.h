#pragma once

#include <vek/ErrorCode.h>
#include "core/FileHandle.h"

#include <cstddef>
#include <string>

// A file that replaces its target only once it is complete. Bytes go to a temporary file
// beside the target (same directory, so the final rename cannot cross devices) under a short
// name of its own, so that any target name the system allows can be written; Commit
// flushes and closes it, checking both, and renames it over the target. Until a successful
// Commit the target keeps its former content, and a file dropped before then is deleted.
// Nothing is logged here; callers report failures.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Deletes the temporary file unless it was committed.
    ~ReplacingFile();

    // Creates the temporary file for target (backslashes read as '/'). ERROR_FILE when it
    // cannot be created, e.g. the directory is missing or not writable.
    ERROR_CODE Open(const char* target);
    // Writes exactly size bytes; ERROR_FILE when they could not all be written.
    ERROR_CODE Write(const void* buffer, std::size_t size);
    // Completes the file and puts it in the target's place. ERROR_FILE when any earlier
    // write failed or flushing, closing or renaming fails; the temporary file is then gone
    // and the target untouched.
    ERROR_CODE Commit();

private:
    void discard();

    FileHandle m_file;
    std::string m_target;
    std::string m_temporary;
    bool m_failed = false;
};
