#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The device handle an OpenGL renderer gives a texture: its texture name in the current
// context, 0 while it has none.
struct RendererTextureOGL {
    std::uint32_t name = 0;
};

// Every texture name an OpenGL renderer has handed out. Entries stay at their address
// until Clear, as textures keep pointers to them. Names belong to one context: when it
// goes, Forget sets them to 0 without deleting, so that a later context never deletes a
// name it did not create (which would be another texture's).
class OpenGLTextureNames {
public:
    // A new entry without a name, owned by the list.
    RendererTextureOGL* NewEntry();
    // Whether entry is one of this list's (a texture's handle from another renderer is not).
    bool Owns(const RendererTextureOGL* entry) const;
    // Deletes every name in the current context and sets it to 0.
    void DeleteAll();
    // Sets every name to 0 without touching any context.
    void Forget();
    // Frees the entries; textures must have dropped their handles.
    void Clear() { m_entries.clear(); }
    std::size_t Count() const { return m_entries.size(); }

private:
    std::vector<std::unique_ptr<RendererTextureOGL>> m_entries;
};
