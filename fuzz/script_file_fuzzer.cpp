// Loads arbitrary bytes as a script file through the resource manager, twice (the second
// load either finds the cached tree or reads a failed one again), and walks the same bytes
// with the content file's reads, skips and string reads, driven by the data itself. Once per
// process it also names things that are not regular files, and no file at all.
#include "script/CommandTree.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

const std::string& ScriptPath()
{
    static const std::string path = "/tmp/vek_script_file_fuzzer_" + std::to_string(::getpid()) + ".vek";
    return path;
}

void WriteScript(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(ScriptPath().c_str(), "wb");
    Require(file != nullptr);
    Require(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
}

void LoadTwice()
{
    CommandTree* first = nullptr;
    const ERROR_CODE firstResult = ResourceManager::LoadScript(ScriptPath().c_str(), &first);
    CommandTree* second = nullptr;
    const ERROR_CODE secondResult = ResourceManager::LoadScript(ScriptPath().c_str(), &second);
    Require(firstResult == secondResult);
    Require((first != nullptr) == (firstResult == ERROR_NONE));
    if (firstResult == ERROR_NONE) Require(first == second);
}

// Each byte picks an operation and its size. Positions only move forward and never past the
// end; a successful read or skip moves by exactly its size; every failure is at the end.
void WalkContentFile(const std::uint8_t* data, std::size_t size)
{
    ContentFile file;
    Require(file.Open(ScriptPath().c_str(), ContentFile::MODE_READ) == ERROR_NONE);
    char buffer[64];
    for (std::size_t index = 0; index < size && index < 256; ++index) {
        const int operation = data[index] >> 6;
        const std::size_t amount = (data[index] % 64u) * (operation == 3 ? 97u : 1u);
        const long before = file.Position();
        ERROR_CODE result = ERROR_NONE;
        switch (operation) {
        case 0: result = file.Read(buffer, amount); break;
        case 2: result = file.ReadString(buffer, amount + 1); break;
        default: result = file.Skip(amount); break;
        }
        const long after = file.Position();
        Require(after >= before && after <= static_cast<long>(size));
        if (result != ERROR_NONE) Require(file.AtEnd());
        else if (operation != 2) Require(after - before == static_cast<long>(amount));
    }
}

// A directory, a FIFO without a writer (which must not block), a character device and a null
// or empty name are file errors.
bool OddNamesAreRefused()
{
    const std::string directory = ScriptPath() + ".d";
    const std::string fifo = ScriptPath() + ".fifo";
    Require(::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST);
    Require(::mkfifo(fifo.c_str(), 0600) == 0 || errno == EEXIST);
    for (const char* name : {directory.c_str(), fifo.c_str(), "/dev/null"}) {
        CommandTree* script = nullptr;
        Require(ResourceManager::LoadScript(name, &script) == ERROR_FILE && script == nullptr);
    }
    CommandTree* script = nullptr;
    Require(ResourceManager::LoadScript(nullptr, &script) == ERROR_FILE && script == nullptr);
    Require(ResourceManager::LoadScript("", &script) == ERROR_FILE && script == nullptr);
    ::unlink(fifo.c_str());
    ::rmdir(directory.c_str());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool oddNamesRefused = OddNamesAreRefused();
    Require(oddNamesRefused);
    WriteScript(data, size);
    LoadTwice();
    WalkContentFile(data, size);
    ResourceManager::Cleanup();
    std::remove(ScriptPath().c_str());
    return 0;
}
