/*
 * Opens C streams for engine paths. NativePath turns backslashes into '/', and
 * OpenRegularFileForReading checks the file type on a raw descriptor before handing it to a
 * stream.
 */
#include "core/FileHandle.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor unless it has been handed on.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor()
    {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_descriptor; }
    // After Release the destructor no longer closes the descriptor; the caller owns it.
    int Release()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor;
    }

private:
    int m_descriptor;
};

bool IsRegularFile(int descriptor)
{
    struct stat status = {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

bool MakeBlocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    // Clears only O_NONBLOCK and keeps the other status flags, so later reads through the stream
    // wait for data as usual.
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

std::string NativePath(const char* path)
{
    std::string native(path != nullptr ? path : "");
    for (char& c : native) {
        // "maps\\a.map" becomes "maps/a.map".
        if (c == '\\') c = '/';
    }
    return native;
}

FileHandle OpenNativeFile(const char* path, const char* mode)
{
    return FileHandle(std::fopen(NativePath(path).c_str(), mode));
}

FileHandle OpenRegularFileForReading(const char* path)
{
    // Opened without blocking so that a FIFO waits for no writer; its type is checked before
    // anything is read.
    Descriptor file(::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0 || !IsRegularFile(file.Get()) || !MakeBlocking(file.Get())) return nullptr;
    std::FILE* stream = ::fdopen(file.Get(), "rb");
    // Ownership passes to the stream only when fdopen succeeds; otherwise Descriptor closes the
    // file on return.
    if (stream != nullptr) file.Release();
    return FileHandle(stream);
}
