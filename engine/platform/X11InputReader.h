#pragma once

#include "platform/InputDeviceBuffer.h"
#include "platform/InputReader.h"
#include "platform/X11HostWindow.h"

#include <vector>

union _XEvent;

// The input reader over X11, on the WINDOW component's own display connection. The host
// owns the event loop, so the reader selects only what a second client may select on the
// host's windows — key presses and releases, focus changes and structure changes on the
// window and each of its ancestors — and drains its connection's queue once per frame.
// Mouse buttons and movement arrive only while the mouse is captured: through the pointer
// grab the WINDOW component makes when the cursor is hidden, and through XInput 2 raw
// motion (pointer motion events where the server has no XInput 2.1).
//
// Keys are mapped from keycodes to identifiers through their keysyms; auto-repeat is made
// detectable and repeated presses are dropped. The keyboard is lost when the focus leaves
// the host's top-level window, another client grabs the keyboard, or the window is
// unmapped: the keys still down are released and one lost-device event follows. A lost
// device is re-acquired with at most one attempt per frame. Everything the reader selected
// is deselected when it goes.
class X11InputReader final : public InputReader {
public:
    // The factory of the platform: a reader for window (null: a reader without devices).
    static InputReader* Create(Window* window);
    ~X11InputReader() override;

    int Initialise() override;
    void Read(LinkedList<InputData>* events) override;
    int HasMouse() const override { return m_mouseReady ? 1 : 0; }
    void SetMouseCaptured(int on) override;
    int MouseCaptured() const override { return m_mouseCaptured ? 1 : 0; }

private:
    explicit X11InputReader(Window* window);

    bool setUpKeyboard();
    void setUpMouse();
    void buildKeyTable();
    void selectRawMotion(bool on);
    void handle(_XEvent& event);
    void handleKey(_XEvent& event, bool press);
    void handleButton(unsigned button, bool press);
    void handleFocusOut(_XEvent& event);
    void handleRawMotion(_XEvent& event);
    bool isOurWindow(XWindowId window) const;
    // Whether the keyboard now reaches the host's top-level window.
    bool keyboardIsOurs();
    void tryToAcquire();
    void loseKeyboard();
    void loseMouse();
    void deliverMotion(LinkedList<InputData>* events);

    Window* m_window;            // the WINDOW component; not owned, outlives the reader
    XDisplay* m_display = nullptr;  // the window's connection; not owned
    XWindowId m_id = 0;
    XWindowId m_root = 0;
    XWindowId m_top = 0;  // the ancestor of the window just below the root
    std::vector<XWindowId> m_selected;
    int m_keyTable[256];
    int m_xinputOpcode = -1;  // -1 without XInput 2.1 raw motion
    bool m_detectableRepeat = false;

    bool m_keyboardReady = false;
    bool m_mouseReady = false;
    bool m_keyboardAcquired = false;
    bool m_mouseCaptured = false;
    bool m_mouseAcquired = false;
    bool m_pointerFreed = true;      // the pointer has been handed back since the last loss
    bool m_grabbedElsewhere = false;  // another client holds a keyboard grab
    bool m_windowGone = false;

    InputDeviceBuffer m_keyboard;
    InputDeviceBuffer m_mouse;
    float m_motionX = 0.0f;
    float m_motionY = 0.0f;
    float m_wheel = 0.0f;
    bool m_hasPointerPosition = false;
    int m_pointerX = 0;
    int m_pointerY = 0;
};
