// Xlib names its window type Window, as the engine names its WINDOW component: within this
// file Xlib's type is called XlibWindow.
#define Window XlibWindow
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include "platform/X11ErrorTrap.h"
#undef Window

#include "platform/X11InputReader.h"

#include "core/Error.h"
#include "core/Log.h"
#include "platform/Window.h"
#include "platform/X11KeyMap.h"

#include <algorithm>
#include <cstdint>

namespace {

// Structure notifications on each selected window bring its UnmapNotify and DestroyNotify, which
// handle turns into a keyboard loss.
constexpr long kWindowEvents = KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
// Bounds both ancestor walks, so a hierarchy deeper than 64 levels ends the walk early.
constexpr int kMaxAncestors = 64;
// The wheel moves by this many counts per notch, as mouse wheels report it.
constexpr float kWheelNotch = 120.0f;

// X button numbers (1 left, 2 middle, 3 right, 8 back) to mouse buttons 0 to 3.
int MouseButtonIndex(unsigned button)
{
    // Right maps before middle: X button 3 becomes index 1 and button 2 index 2. Buttons 4 and 5
    // are taken as the wheel by handleButton before they get here, and any other number gives -1
    // and is dropped.
    switch (button) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    case 8: return 3;
    default: return -1;
    }
}

} // namespace

InputReader* X11InputReader::Create(Window* window) { return new X11InputReader(window); }

// A null window or a zero window id leaves m_display null, and every method that talks to X then
// returns early, so such a reader delivers no input.
X11InputReader::X11InputReader(Window* window) : m_window(window)
{
    // Keycodes without an identifier stay -1 until buildKeyTable fills the table.
    std::fill(std::begin(m_keyTable), std::end(m_keyTable), -1);
    if (window == nullptr) return;
    m_display = static_cast<XDisplay*>(window->NativeDisplay());
    m_id = static_cast<XWindowId>(reinterpret_cast<std::uintptr_t>(window->NativeHandle()));
    if (m_id == 0) m_display = nullptr;
}

X11InputReader::~X11InputReader()
{
    // Deselection runs inside an error trap because the host may already have destroyed some of
    // the selected windows.
    if (m_display == nullptr) return;
    X11ErrorTrap trap(m_display);
    for (XWindowId window : m_selected) XSelectInput(m_display, window, NoEventMask);
    selectRawMotion(false);
    if (m_detectableRepeat) XkbSetDetectableAutoRepeat(m_display, False, nullptr);
    XSync(m_display, True);  // what was selected and is still queued is nobody's now
}

// Without a display both devices are reported as failed and 1 is returned. Otherwise 0 is returned
// even when the keyboard could not be set up, and the mouse is always set up.
int X11InputReader::Initialise()
{
    if (m_display == nullptr) {
        BaseError(ERROR_FAILED, "keyboard set cooperative level failed");
        BaseError(ERROR_FAILED, "mouse set cooperative level failed");
        return 1;
    }
    m_root = DefaultRootWindow(m_display);
    if (setUpKeyboard()) Vek::Log::Message(Vek::LOG_MEDIUM, "Created keyboard input device.\n");
    setUpMouse();
    Vek::Log::Message(Vek::LOG_MEDIUM, "Created mouse input device.\n");
    return 0;
}

bool X11InputReader::setUpKeyboard()
{
    X11ErrorTrap trap(m_display);
    // The window and every ancestor up to the root: keys reach whichever of them the
    // focus and the pointer make the event's window.
    XlibWindow window = m_id;
    // The walk follows parent links upward. It ends at the root, at window 0, after 64 levels or
    // when XQueryTree fails. m_top is left at the last window selected, which is the one just
    // below the root when the root was reached.
    for (int level = 0; level < kMaxAncestors && window != 0 && window != m_root; ++level) {
        XlibWindow root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count) == 0) break;
        if (children != nullptr) XFree(children);
        XSelectInput(m_display, window, kWindowEvents);
        m_selected.push_back(window);
        m_top = window;
        window = parent;
    }
    // An X error on any selection, or no window selected at all, undoes every selection made so
    // far and fails the keyboard alone.
    if (trap.Failed() || m_selected.empty()) {
        for (XWindowId selected : m_selected) XSelectInput(m_display, selected, NoEventMask);
        m_selected.clear();
        BaseError(ERROR_FAILED, "keyboard set cooperative level failed");
        return false;
    }
    Bool supported = False;
    // Detectable auto-repeat counts only when the call succeeds and the server reports support;
    // otherwise handleKey drops repeat pairs itself.
    m_detectableRepeat = XkbSetDetectableAutoRepeat(m_display, True, &supported) != 0 && supported != 0;
    buildKeyTable();
    m_keyboardReady = true;
    // The keyboard is acquired at once only if the focus already reaches the top-level window;
    // otherwise tryToAcquire retries in each Read.
    m_keyboardAcquired = keyboardIsOurs();
    return true;
}

void X11InputReader::setUpMouse()
{
    int event = 0, error = 0;
    int opcode = 0;
    if (XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error)) {
        int major = 2, minor = 1;
        // XIQueryVersion is sent the version 2.1 and answers with the server's version. Raw motion
        // is used only when that is 2.1 or later; otherwise m_xinputOpcode stays -1 and
        // MotionNotify events drive the motion.
        if (XIQueryVersion(m_display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1)))
            m_xinputOpcode = opcode;
    }
    // The mouse counts as ready even without XInput, but it delivers nothing until
    // SetMouseCaptured.
    m_mouseReady = true;
    m_mouseCaptured = false;
}

void X11InputReader::buildKeyTable()
{
    int first = 0, last = 0;
    XDisplayKeycodes(m_display, &first, &last);
    std::fill(std::begin(m_keyTable), std::end(m_keyTable), -1);
    // Keycodes are clamped to 0..255 so every index fits m_keyTable. Level 1 is also consulted
    // when the level 0 keysym has no identifier (-1).
    for (int code = std::max(first, 0); code <= std::min(last, 255); ++code) {
        // The plain keysym first; the shifted one names keypad digits with Num Lock off.
        for (int level = 0; level < 2 && m_keyTable[code] < 0; ++level) {
            const KeySym keysym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(code), 0, level);
            if (keysym != NoSymbol) m_keyTable[code] = InputIdentifierForKeysym(keysym);
        }
    }
}

void X11InputReader::selectRawMotion(bool on)
{
    if (m_xinputOpcode < 0 || m_display == nullptr) return;
    // With on false no bit is set, so the call replaces the root's selection with an empty one and
    // raw motion stops.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    // Raw events are selected on the root window for all master devices.
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    X11ErrorTrap trap(m_display);
    XISelectEvents(m_display, m_root, &mask, 1);
}

void X11InputReader::SetMouseCaptured(int on)
{
    if (!m_mouseReady) return;
    // Raw motion is selected only on the transition from uncaptured, and the mouse is acquired
    // only while the keyboard is. Clearing m_hasPointerPosition makes the first core motion event
    // set a baseline instead of a jump.
    if (on != 0) {
        if (!m_mouseCaptured) selectRawMotion(true);
        m_mouseCaptured = true;
        m_mouseAcquired = m_keyboardAcquired;
        m_pointerFreed = m_mouseAcquired;  // without the focus the grab is handed back next frame
        m_hasPointerPosition = false;
        return;
    }
    // Releasing the capture deselects raw motion, releases every button still recorded as down and
    // drops motion not yet delivered.
    if (m_mouseCaptured) selectRawMotion(false);
    m_mouseCaptured = false;
    m_mouseAcquired = false;
    m_pointerFreed = true;
    for (int button = 0; button < InputDeviceBuffer::kCodeCount; ++button) m_mouse.Release(button);
    m_motionX = m_motionY = m_wheel = 0.0f;
}

void X11InputReader::Read(LinkedList<InputData>* events)
{
    // Every queued event is handled before delivery, then one acquisition attempt is made.
    // Keyboard events, the frame's single motion event and mouse-button events are then appended
    // in that order.
    if (m_display == nullptr) return;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        handle(event);
    }
    tryToAcquire();
    m_keyboard.Deliver(events, kMaxEventsPerDevice);
    deliverMotion(events);
    m_mouse.Deliver(events, kMaxEventsPerDevice);
}

void X11InputReader::handle(XEvent& event)
{
    switch (event.type) {
    case KeyPress: handleKey(event, true); break;
    case KeyRelease: handleKey(event, false); break;
    case ButtonPress: handleButton(event.xbutton.button, true); break;
    case ButtonRelease: handleButton(event.xbutton.button, false); break;
    case FocusOut: handleFocusOut(event); break;
    case FocusIn:
        // Only the end of another client's grab clears m_grabbedElsewhere; regaining the keyboard
        // is left to tryToAcquire.
        if (event.xfocus.mode == NotifyUngrab) m_grabbedElsewhere = false;
        break;
    case UnmapNotify:
        // Unmapping or destroying any window of the selected chain, not only the reader's own,
        // loses the keyboard. A destroyed window is remembered so that no later query or cursor
        // change touches it.
        if (isOurWindow(event.xunmap.window)) loseKeyboard();
        break;
    case DestroyNotify:
        if (isOurWindow(event.xdestroywindow.window)) {
            m_windowGone = true;
            loseKeyboard();
        }
        break;
    case MappingNotify:
        // Xlib's mapping is refreshed first so that buildKeyTable reads the new keysyms.
        XRefreshKeyboardMapping(&event.xmapping);
        if (m_keyboardReady) buildKeyTable();
        break;
    case MotionNotify:
        // Core motion counts only without raw motion and while the mouse is acquired. For example,
        // x_root 100 followed by 104 adds 4 to m_motionX; the first event after a reset only
        // records the position.
        if (m_xinputOpcode < 0 && m_mouseAcquired) {
            if (m_hasPointerPosition) {
                m_motionX += static_cast<float>(event.xmotion.x_root - m_pointerX);
                m_motionY += static_cast<float>(event.xmotion.y_root - m_pointerY);
            }
            m_pointerX = event.xmotion.x_root;
            m_pointerY = event.xmotion.y_root;
            m_hasPointerPosition = true;
        }
        break;
    case GenericEvent: handleRawMotion(event); break;
    default: break;
    }
}

void X11InputReader::handleKey(XEvent& event, bool press)
{
    if (!m_keyboardReady) return;
    const unsigned code = event.xkey.keycode;
    // Keycodes above 255 have no table entry and are ignored.
    if (code > 255) return;
    if (press) {
        // A press first tries to acquire, so that the key arriving with the focus is not lost.
        if (!m_keyboardAcquired) tryToAcquire();
        if (m_keyboardAcquired) m_keyboard.Press(static_cast<int>(code), m_keyTable[code]);
        return;
    }
    // Without detectable auto-repeat a held key sends release and press pairs with one
    // time stamp: the pair is skipped.
    if (!m_detectableRepeat && XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent next;
        XPeekEvent(m_display, &next);
        // Only an already queued KeyPress with the same keycode and the same time stamp counts as
        // a repeat; both it and this release are consumed.
        if (next.type == KeyPress && next.xkey.keycode == code && next.xkey.time == event.xkey.time) {
            XNextEvent(m_display, &next);
            return;
        }
    }
    // Releases are recorded whether or not the keyboard is acquired.
    m_keyboard.Release(static_cast<int>(code));
}

void X11InputReader::handleButton(unsigned button, bool press)
{
    if (!m_mouseCaptured || !m_mouseAcquired) return;
    if (button == 4 || button == 5) {
        // Wheel buttons count on press only: button 4 adds 120 and button 5 subtracts 120, so two
        // notches up in one frame give 240. Their releases are ignored.
        if (press) m_wheel += button == 4 ? kWheelNotch : -kWheelNotch;
        return;
    }
    const int index = MouseButtonIndex(button);
    if (index < 0) return;
    if (press) m_mouse.Press(index, INPUT_MOUSE_BUTTON_0 + index);
    else m_mouse.Release(index);
}

void X11InputReader::handleFocusOut(XEvent& event)
{
    if (event.xfocus.mode == NotifyGrab) {
        // Another client grabbed the keyboard: its keys, releases included, go there.
        m_grabbedElsewhere = true;
        loseKeyboard();
        return;
    }
    // Focus moving into a child, and focus events in grab modes, are ignored. A normal focus loss
    // is checked against the real focus, since the focus may only have moved within the chain.
    if (event.xfocus.detail == NotifyInferior || event.xfocus.mode != NotifyNormal) return;
    if (!keyboardIsOurs()) loseKeyboard();
}

void X11InputReader::handleRawMotion(XEvent& event)
{
    if (m_xinputOpcode < 0 || event.xcookie.extension != m_xinputOpcode) return;
    // The cookie's data is readable only after XGetEventData succeeds, and each success is paired
    // with XFreeEventData below.
    if (XGetEventData(m_display, &event.xcookie) == 0) return;
    if (event.xcookie.evtype == XI_RawMotion && m_mouseAcquired) {
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const double* value = raw->raw_values;
        // raw_values holds one value per set valuator bit, packed together, so value advances only
        // past set axes. With only axis 1 set, the first value goes to Y.
        for (int axis = 0; axis < 2 && axis < raw->valuators.mask_len * 8; ++axis) {
            if (!XIMaskIsSet(raw->valuators.mask, axis)) continue;
            (axis == 0 ? m_motionX : m_motionY) += static_cast<float>(*value);
            ++value;
        }
    }
    XFreeEventData(m_display, &event.xcookie);
}

bool X11InputReader::isOurWindow(XWindowId window) const
{
    return std::find(m_selected.begin(), m_selected.end(), window) != m_selected.end();
}

bool X11InputReader::keyboardIsOurs()
{
    // A destroyed window, a foreign grab or a failed setup rules the keyboard out without asking
    // the server, and a window that is not viewable does too.
    if (m_windowGone || m_grabbedElsewhere || m_top == 0) return false;
    X11ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, m_id, &attributes) == 0 || attributes.map_state != IsViewable) return false;
    XlibWindow focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == PointerRoot) {
        // Keys go to whatever top-level window the pointer is in.
        XlibWindow root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned buttons = 0;
        XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &x, &y, &buttons);
        focus = child;
    }
    // A focus on m_top or any descendant of it reaches m_top and counts as ours, unless an X error
    // was trapped. Reaching None, the root or 64 levels means the focus is elsewhere.
    for (int level = 0; level < kMaxAncestors && focus != None && focus != m_root; ++level) {
        if (focus == m_top) return !trap.Failed();
        XlibWindow root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, focus, &root, &parent, &children, &count) == 0) return false;
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return false;
}

void X11InputReader::tryToAcquire()
{
    // The keyboard is retried first, and the mouse is acquired only together with it.
    if (m_keyboardReady && !m_keyboardAcquired) m_keyboardAcquired = keyboardIsOurs();
    if (!m_mouseCaptured || m_mouseAcquired) return;
    if (m_keyboardAcquired) {
        // Back in the foreground: the cursor is hidden and the pointer grabbed again.
        m_mouseAcquired = true;
        m_pointerFreed = false;
        m_hasPointerPosition = false;
        // The cursor returns to the window's own setting, which may hide and confine it again.
        if (m_window != nullptr) m_window->ApplyCursorState(m_window->CursorVisible());
    } else if (!m_pointerFreed) {
        m_pointerFreed = true;
        if (m_window != nullptr) m_window->ApplyCursorState(1);
    }
}

void X11InputReader::loseKeyboard()
{
    // The mouse is always lost along with the keyboard, even when the keyboard was not acquired.
    loseMouse();
    if (!m_keyboardAcquired) return;
    m_keyboardAcquired = false;
    Vek::Log::Message(Vek::LOG_MEDIUM, "Lost the keyboard input device.\n");
    m_keyboard.Lose();
}

void X11InputReader::loseMouse()
{
    if (!m_mouseAcquired) return;
    m_mouseAcquired = false;
    m_pointerFreed = true;
    // The pointer is handed back at once, whatever the cursor is meant to be.
    if (m_window != nullptr && !m_windowGone) m_window->ApplyCursorState(1);
    Vek::Log::Message(Vek::LOG_MEDIUM, "Lost the mouse input device.\n");
    // Motion gathered before the loss is dropped so that it is not delivered after reacquisition.
    m_motionX = m_motionY = m_wheel = 0.0f;
    m_mouse.Lose();
}

void X11InputReader::deliverMotion(LinkedList<InputData>* events)
{
    // At most one motion event per frame carries the summed x, y and wheel; for example, raw x
    // deltas 3 and -1 give 2. A frame without movement appends nothing.
    if (m_motionX == 0.0f && m_motionY == 0.0f && m_wheel == 0.0f) return;
    events->Append()->item = InputData{INPUT_MOUSE_MOTION, VECTOR3(m_motionX, m_motionY, m_wheel), 0};
    m_motionX = m_motionY = m_wheel = 0.0f;
}
