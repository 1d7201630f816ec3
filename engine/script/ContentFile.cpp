/*
 * Wraps a FileHandle with all-or-nothing reads, writes and skips that report ERROR_FILE. Open
 * measures a file opened for reading once, by seeking to its end. Skip and Remaining compare the
 * stream position against that size. m_atEnd is set only when a read or skip comes up short. Close
 * resets the state but not the mode, which the next Open sets again.
 */
#include "script/ContentFile.h"

#include <cstdio>
#include <limits>
#include <utility>

ERROR_CODE ContentFile::Open(const char* path, MODE mode)
{
    // Closing first means a failed Open leaves the handle closed rather than on the old file.
    Close();
    if (path == nullptr || path[0] == '\0') return ERROR_FILE;
    FileHandle file = mode == MODE_WRITE ? OpenNativeFile(path, "wb") : OpenRegularFileForReading(path);
    if (file == nullptr) return ERROR_FILE;
    long size = 0;
    if (mode == MODE_READ) {
        // The size comes from seeking to the end and back; a failed seek or a negative ftell fails
        // Open, and the local handle closes the file.
        if (std::fseek(file.get(), 0, SEEK_END) != 0) return ERROR_FILE;
        size = std::ftell(file.get());
        if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return ERROR_FILE;
    }
    m_file = std::move(file);
    m_path = path;
    m_mode = mode;
    m_size = size;
    m_atEnd = false;
    return ERROR_NONE;
}

void ContentFile::Close()
{
    m_file.reset();
    m_path.clear();
    m_size = 0;
    m_atEnd = false;
}

ERROR_CODE ContentFile::Read(void* buffer, std::size_t size)
{
    if (m_file == nullptr) return ERROR_FILE;
    if (size == 0) return ERROR_NONE;
    // A short read marks the end even when a stream error caused it; ReadFailed tells the two
    // apart.
    if (std::fread(buffer, 1, size, m_file.get()) == size) return ERROR_NONE;
    m_atEnd = true;
    return ERROR_FILE;
}

ERROR_CODE ContentFile::Write(const void* buffer, std::size_t size)
{
    if (m_file == nullptr) return ERROR_FILE;
    if (size == 0) return ERROR_NONE;
    return std::fwrite(buffer, 1, size, m_file.get()) == size ? ERROR_NONE : ERROR_FILE;
}

ERROR_CODE ContentFile::Skip(std::size_t count)
{
    if (m_file == nullptr) return ERROR_FILE;
    if (count == 0) return ERROR_NONE;
    const long position = Position();
    if (position < 0) return ERROR_FILE;
    if (m_mode == MODE_READ) {
        // A position past the recorded size counts as nothing left.
        const std::size_t remaining = position < m_size ? static_cast<std::size_t>(m_size - position) : 0;
        if (count > remaining) {
            // With size 100 and position 90, a skip of 20 leaves the position at 100 and fails.
            std::fseek(m_file.get(), m_size, SEEK_SET);
            m_atEnd = true;
            return ERROR_FILE;
        }
    }
    // Keeps the offset within long for fseek; in write mode no file size bounds the skip.
    if (count > static_cast<std::size_t>(std::numeric_limits<long>::max() - position)) return ERROR_FILE;
    return std::fseek(m_file.get(), static_cast<long>(count), SEEK_CUR) == 0 ? ERROR_NONE : ERROR_FILE;
}

ERROR_CODE ContentFile::ReadString(char* buffer, std::size_t capacity)
{
    if (capacity == 0) return ERROR_INVALID_ARGUMENT;
    for (std::size_t index = 0; index < capacity; ++index) {
        // Reading one byte at a time stops right after the NUL, so the stream is left at the next
        // field.
        if (Read(&buffer[index], 1) != ERROR_NONE) {
            buffer[index] = '\0';
            return ERROR_FILE;
        }
        if (buffer[index] == '\0') return ERROR_NONE;
    }
    // When no NUL appears within capacity bytes, capacity 8 consumes 8 bytes and keeps 7
    // characters.
    buffer[capacity - 1] = '\0';
    return ERROR_NONE;
}

bool ContentFile::ReadFailed() const { return m_file != nullptr && std::ferror(m_file.get()) != 0; }

long ContentFile::Position() const { return m_file != nullptr ? std::ftell(m_file.get()) : 0; }

std::size_t ContentFile::Remaining() const
{
    if (m_file == nullptr || m_mode != MODE_READ) return 0;
    const long position = Position();
    return position >= 0 && position < m_size ? static_cast<std::size_t>(m_size - position) : 0;
}
