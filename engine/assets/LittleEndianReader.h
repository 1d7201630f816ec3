#pragma once

#include "script/ContentFile.h"

#include <cstddef>
#include <cstdint>

// Reads the little-endian fields of a file header one after another. Once a read comes up
// short, it and every later field read as 0 and Failed() stays true, so a reader can take
// a group of fields and check once.
class LittleEndianReader {
public:
    explicit LittleEndianReader(ContentFile& file) : m_file(file) {}

    std::uint8_t U8() { return static_cast<std::uint8_t>(read(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(read(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(read(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    bool Failed() const { return m_failed; }

private:
    std::uint64_t read(std::size_t size)
    {
        std::uint8_t bytes[8] = {};
        if (m_failed || m_file.Read(bytes, size) != ERROR_NONE) {
            m_failed = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t index = size; index > 0; --index) value = (value << 8) | bytes[index - 1];
        return value;
    }

    ContentFile& m_file;
    bool m_failed = false;
};
