#pragma once

#include <vek/ErrorCode.h>
#include "core/FileHandle.h"

#include <cstddef>
#include <string>

// The file handle every loader reads its content through (and the few writers write
// through). A read, skip or string read that cannot be completed in full fails with
// ERROR_FILE; nothing is logged here, callers decide what a failure means. The file closes
// itself when the handle goes away.
class ContentFile {
public:
    enum MODE : int {
        MODE_READ = 0,
        MODE_WRITE = 1,
    };

    ContentFile() = default;
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;

    // Opens path exactly as given (backslashes read as '/'), in byte mode, closing whatever
    // was open before. Reading opens regular files only. ERROR_FILE when it cannot be opened.
    ERROR_CODE Open(const char* path, MODE mode);
    // Closing a handle that is not open does nothing.
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // The path the open file was opened under; empty when closed.
    const char* Path() const { return m_path.c_str(); }

    // Reads exactly size bytes. Fewer bytes left in the file is a failure, not a short read.
    ERROR_CODE Read(void* buffer, std::size_t size);
    ERROR_CODE Write(const void* buffer, std::size_t size);
    // Moves count bytes forward. In read mode a skip beyond the last byte stops at the end
    // and fails.
    ERROR_CODE Skip(std::size_t count);
    // Reads bytes up to and including a NUL, at most capacity of them; the last byte of the
    // buffer is always NUL, so a longer string is cut after capacity - 1 characters with
    // capacity bytes consumed. Meeting the end of the file before the NUL fails.
    ERROR_CODE ReadString(char* buffer, std::size_t capacity);
    // True once a read or skip has met the end of the file (or the stream failed), i.e.
    // not before the first read that comes up short.
    bool AtEnd() const { return m_atEnd; }
    // True when the stream reported an error rather than the end of the file: the file
    // opened but could not be read.
    bool ReadFailed() const;
    // Bytes from the start of the file to the current position.
    long Position() const;
    // Bytes between the current position and the end of a file opened for reading; 0 for
    // a closed file or one opened for writing.
    std::size_t Remaining() const;

private:
    FileHandle m_file;
    std::string m_path;
    MODE m_mode = MODE_READ;
    long m_size = 0;  // of a file opened for reading
    bool m_atEnd = false;
};
