#pragma once

#include <vek/Export.h>
#include "render/InterfaceCursor.h"
#include "render/Widget.h"
#include "render/WidgetPools.h"
#include "world/InterfaceComponent.h"

// The INTERFACE component ("Interface"): the screen-space user interface. It owns a tree of
// widgets under a root that covers the window, a mouse cursor and the focused widget, the
// widget under the cursor that takes focus. Each frame Update moves the focus (firing
// LOSEFOCUS on the old widget and SETFOCUS on the new one); mouse button 0 fires LEFTCLICK
// on the focused widget while the interface receives input. Event scripts run with the
// interface marked running, so a script cannot remove it under its own loop; the focused
// widget and the candidate for focus are held by safe references, so a script (or a reset)
// that releases them only clears the focus.
//
// Script: Reset, Cursor { size, color, Material { } }, AddWidget(TYPE) { widget block },
// ClearScreen(COLOR(...)), ShowCursor(BOOL).
class Interface final : public InterfaceComponent {
public:
    Interface();
    ~Interface() override;

    const char* ClassName() const override { return "Interface"; }
    // Moves the focus to the widget under the cursor.
    void Update(float seconds) override;
    // The focus object's UpdateInterfaceSpecific, the widget tree, the cursor (while shown and
    // receiving input) and the focused widget's name at the window's top-left corner.
    void Draw(Renderer* renderer) override;
    // Mouse motion moves the cursor inside the window; mouse button 0 clicks the focused widget.
    void ProcessInput(InputData* input) override;
    void ComponentNotification(EngineComponent* component, int added) override;
    void WindowResized(int width, int height) override;
    void CleanupRootWidget() override;
    void SetFocusObject(Object* object) override;

    // A new widget under the root; null for a type outside WIDGET_TYPE.
    VEK_API Widget* AddWidget(WIDGET_TYPE type, int atFront);
    // The widget named exactly name, or null (also for null).
    VEK_API Widget* GetWidget(const char* name);
    // A widget under the root with source's settings, laid out against source's parent;
    // null for null.
    VEK_API Widget* CloneWidget(Widget* source, int atFront);

    Widget& Root() { return m_root; }
    InterfaceCursor& Cursor() { return m_cursor; }
    Widget* FocusedWidget() const { return m_focused.Ptr(); }
    int CursorShown() const { return m_showCursor; }
    const WidgetPools& Pools() const { return m_pools; }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    void fireEvent(Widget* widget, WIDGET_EVENT event);
    void moveCursor(const InputData& input);
    void centreCursor();
    ERROR_CODE addWidgetCommand(CommandTree* command);

    WidgetPools m_pools;  // declared first: outlives every widget
    Widget m_root;
    ObjectPtr m_focusObject;
    InterfaceCursor m_cursor;
    int m_showCursor = 0;
    TypedPtr<Widget> m_focused;
};
