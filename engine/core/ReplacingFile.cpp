#include "core/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Temporary names tried beside one target before giving up.
constexpr int kTemporaryNameAttempts = 100;

// The directory part of target, with its trailing '/', or the empty text for a bare name.
std::string DirectoryOf(const std::string& target)
{
    const std::size_t separator = target.rfind('/');
    return separator == std::string::npos ? std::string() : target.substr(0, separator + 1);
}

// A short hidden name in directory, so that a target whose own name is as long as names may
// be still gets one.
std::string TemporaryName(const std::string& directory, int attempt)
{
    return directory + ".vek" + std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(attempt) + ".tmp";
}

// Creates a new file under one of the temporary names beside target. Each name is created
// exclusively, so that neither a link planted under it is followed nor a file another writer
// is still filling is touched: a name in use is passed over. Empty when none could be made.
std::string CreateTemporaryBeside(const std::string& target, FileHandle& file)
{
    const std::string directory = DirectoryOf(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string name = TemporaryName(directory, attempt);
        file.reset(std::fopen(name.c_str(), "wbx"));
        if (file != nullptr) return name;
        if (errno != EEXIST) break;
    }
    return {};
}

} // namespace

ReplacingFile::~ReplacingFile() { discard(); }

ERROR_CODE ReplacingFile::Open(const char* target)
{
    discard();
    m_target = NativePath(target);
    if (m_target.empty()) return ERROR_FILE;
    m_temporary = CreateTemporaryBeside(m_target, m_file);
    if (m_file == nullptr) return ERROR_FILE;
    m_failed = false;
    return ERROR_NONE;
}

ERROR_CODE ReplacingFile::Write(const void* buffer, std::size_t size)
{
    if (m_file == nullptr || m_failed) return ERROR_FILE;
    if (size == 0) return ERROR_NONE;
    if (std::fwrite(buffer, 1, size, m_file.get()) == size) return ERROR_NONE;
    m_failed = true;
    return ERROR_FILE;
}

ERROR_CODE ReplacingFile::Commit()
{
    if (m_file == nullptr) return ERROR_FILE;
    bool complete = !m_failed && std::fflush(m_file.get()) == 0 && std::ferror(m_file.get()) == 0;
    // fclose reports the errors of the last buffered writes, so it is checked too.
    complete = std::fclose(m_file.release()) == 0 && complete;
    if (!complete || std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        discard();
        return ERROR_FILE;
    }
    m_temporary.clear();
    return ERROR_NONE;
}

void ReplacingFile::discard()
{
    m_file.reset();
    if (!m_temporary.empty()) std::remove(m_temporary.c_str());
    m_temporary.clear();
    m_failed = false;
}
