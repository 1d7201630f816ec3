#pragma once

// The X display the application runs on, when it runs on the xcb platform.
using Display = struct _XDisplay;

namespace X11Display {

// Qt's own connection, or null on any other platform (offscreen, for instance).
Display* Current();

// Sends requests still buffered (a cursor change, a repaint) to the server. While a script
// runs the event loop does not, and nothing else would send them.
void Flush();

}  // namespace X11Display
