#include "core/ReplacingFile.h"

#include <cstdio>
#include <unistd.h>

namespace {

// A name beside target that no other process writing the same target uses at the same time.
std::string TemporaryNameFor(const std::string& target)
{
    return target + "." + std::to_string(static_cast<long>(::getpid())) + ".tmp";
}

// Creates path exclusively, so that a link planted under that name is never followed. What
// already has the name can only be left over from an earlier process of the same id, and
// is replaced.
FileHandle CreateExclusive(const std::string& path)
{
    FileHandle file(std::fopen(path.c_str(), "wbx"));
    if (file == nullptr && std::remove(path.c_str()) == 0) file.reset(std::fopen(path.c_str(), "wbx"));
    return file;
}

} // namespace

ReplacingFile::~ReplacingFile() { discard(); }

ERROR_CODE ReplacingFile::Open(const char* target)
{
    discard();
    m_target = NativePath(target);
    if (m_target.empty()) return ERROR_FILE;
    m_temporary = TemporaryNameFor(m_target);
    m_file = CreateExclusive(m_temporary);
    if (m_file == nullptr) {
        m_temporary.clear();
        return ERROR_FILE;
    }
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
