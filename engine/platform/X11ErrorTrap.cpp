#include "platform/X11ErrorTrap.h"

#include <cassert>

namespace {

// The innermost trap; errors walk outwards from it to the trap of their connection.
X11ErrorTrap* g_innermost = nullptr;

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : m_display(display), m_outer(g_innermost), m_previousHandler(XSetErrorHandler(&X11ErrorTrap::HandleError))
{
    assert(display != nullptr);
    g_innermost = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    settle();
    assert(g_innermost == this);
    g_innermost = m_outer;
    XSetErrorHandler(m_previousHandler);
}

bool X11ErrorTrap::Failed()
{
    settle();
    return m_firstError.error_code != 0;
}

const char* X11ErrorTrap::FirstErrorText()
{
    if (m_firstError.error_code == 0) return "no error";
    XGetErrorText(m_display, m_firstError.error_code, m_errorText, sizeof m_errorText);
    m_errorText[sizeof m_errorText - 1] = '\0';
    return m_errorText;
}

// A reply or error to the last request sent means the server has handled every earlier one
// and Xlib has read their errors on the way: a trap that ends on a query, or is left right
// after Failed(), needs no second round trip.
void X11ErrorTrap::settle()
{
    if (XLastKnownRequestProcessed(m_display) + 1 == XNextRequest(m_display)) return;
    XSync(m_display, False);
}

void X11ErrorTrap::Clear() { m_firstError = XErrorEvent{}; }

int X11ErrorTrap::HandleError(Display* display, XErrorEvent* event)
{
    for (X11ErrorTrap* trap = g_innermost; trap != nullptr; trap = trap->m_outer) {
        if (trap->m_display != display) continue;
        if (trap->m_firstError.error_code == 0) trap->m_firstError = *event;
        return 0;
    }
    // Not one of the engine's connections: whoever installed the outermost handler decides.
    X11ErrorTrap* outermost = g_innermost;
    while (outermost != nullptr && outermost->m_outer != nullptr) outermost = outermost->m_outer;
    if (outermost != nullptr && outermost->m_previousHandler != nullptr)
        return outermost->m_previousHandler(display, event);
    return 0;
}
