/*
 * Holds each handed-out texture name in its own heap entry, so entry addresses survive growth of
 * the vector; DeleteAll frees names in the current context, while Forget only zeroes them.
 */
#include "render/OpenGLTextureNames.h"

#include <GL/gl.h>

RendererTextureOGL* OpenGLTextureNames::NewEntry()
{
    m_entries.push_back(std::make_unique<RendererTextureOGL>());
    return m_entries.back().get();
}

bool OpenGLTextureNames::Owns(const RendererTextureOGL* entry) const
{
    for (const auto& owned : m_entries)
        if (owned.get() == entry) return true;
    return false;
}

void OpenGLTextureNames::DeleteAll()
{
    for (const auto& entry : m_entries) {
        // Zero means no name, so entries never named, or already deleted or forgotten, are
        // skipped.
        if (entry->name == 0) continue;
        const GLuint name = entry->name;
        glDeleteTextures(1, &name);
        entry->name = 0;
    }
}

void OpenGLTextureNames::Forget()
{
    for (const auto& entry : m_entries) entry->name = 0;
}
