/*
 * Keeps the reported client size and the wanted cursor state, and turns activation changes into
 * ApplyCursorState calls.
 */
#include "platform/Window.h"

void Window::Activate(int active)
{
    if (active == 0) ApplyCursorState(1);
    else if (m_cursorVisible == 0) ApplyCursorState(0);
}

void Window::WindowResized(int width, int height)
{
    m_width = static_cast<std::uint32_t>(width);
    m_height = static_cast<std::uint32_t>(height);
}

void Window::SetCursorVisible(int show)
{
    m_cursorVisible = show;
    ApplyCursorState(show);
}
