/*
 * Finds Qt's own X11 connection through its native interface, null without a GUI application or
 * off xcb; Flush pushes buffered requests through it.
 */
#include "X11Display.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace X11Display {

Display* Current()
{
    const auto* application = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return application != nullptr ? application->display() : nullptr;
}

void Flush()
{
    if (Display* display = Current()) XFlush(display);
}

}  // namespace X11Display
