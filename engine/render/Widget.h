#pragma once

#include <vek/Export.h>
#include <vek/Vector4.h>
#include "script/BaseClass.h"

#include <cstddef>
#include <vector>

class WidgetPools;

enum WIDGET_TYPE : int {
    WIDGET_VIRTUAL = 0,
    WIDGET_GRAPHIC = 1,
    WIDGET_TEXT = 2,
};
constexpr int WIDGET_TYPE_COUNT = 3;

enum WIDGET_EVENT : int {
    WIDGET_SETFOCUS = 0,
    WIDGET_LOSEFOCUS = 1,
    WIDGET_LEFTCLICK = 2,
};
constexpr int WIDGET_EVENT_COUNT = 3;

// Script words "VIRTUAL", "GRAPHIC", "TEXT" and "SETFOCUS", "LOSEFOCUS", "LEFTCLICK",
// matched exactly; false for any other word.
bool ParseWidgetType(const char* word, WIDGET_TYPE& type);
bool ParseWidgetEvent(const char* word, WIDGET_EVENT& event);

// x, y from the top-left corner, y downwards.
struct WidgetRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// A rectangle of the interface: placed by fractions of its parent's rectangle, it holds
// child widgets (drawn and hit-tested in list order), an optional event script per
// WIDGET_EVENT and the flags that hide it, let it take focus or remove it after one drawn
// frame. This class is the virtual widget, never drawn itself; GraphicalWidget and
// TextWidget draw a quad or a text.
//
// Widgets come from the interface's pools (WidgetPools) and go back there when removed:
// Cleanup releases every child and clears every safe reference to the widget, Init makes a
// taken widget new. The layout parent is normally the widget that lists it; a clone keeps
// its source's parent, held by a safe reference, and falls back to the root without it.
//
// Script: AddWidget(TYPE) { block }, SetRect(RECT(x, y, w, h)), SetColor(COLOR(...)),
// HorizontalTreatment(t, BOOL), VerticalTreatment(t, BOOL), AddEvent(EVENT, "file.vek");
// properties name (15 characters), hidden, takes_focus, one_shot.
class Widget : public BaseClass {
public:
    static constexpr std::size_t kNameSize = 16;
    static constexpr std::size_t kScriptSize = 256;

    Widget();
    ~Widget() override;

    const char* ClassName() const override { return "Widget"; }
    // Draws the children that are not hidden, then removes the one-shot ones among them.
    void Draw(Renderer* renderer) override;
    // Removes and releases every child, then clears the safe references to this widget.
    void Cleanup() override;

    // Resets every field for a life under parent (null for the root) and lays out.
    virtual void Init(Widget* parent);
    // Takes source's settings (not its children or events) and its parent, then lays out.
    // Nothing for a null source.
    virtual void CopyFrom(Widget* source);
    // Only text widgets keep a text; null does nothing.
    virtual VEK_API void SetText(const char* text);
    virtual void OnLayoutChanged();
    virtual void OnColorChanged();

    // A new child of type from the pools, at the head of the list when atFront is non-zero;
    // null for a type outside WIDGET_TYPE or a widget without pools.
    VEK_API Widget* AddChildWidget(WIDGET_TYPE type, int atFront);
    // This widget or the first of its subtree named exactly name, depth first; null for null.
    VEK_API Widget* FindWidget(const char* name);
    VEK_API void SetRect(float x, float y, float w, float h);
    VEK_API void SetHorizontalTreatment(int treatment, int widthFromHeight);
    VEK_API void SetVerticalTreatment(int treatment, int heightFromWidth);
    VEK_API void SetColor(const VECTOR4& color);
    VEK_API void Hide(int hidden);

    // The deepest widget taking focus whose rectangle strictly contains (x, y), hidden or
    // not; null when none does.
    Widget* FindWidgetAt(float x, float y);
    // Lays out this widget against its parent (the window for the root), then its subtree.
    void Layout();
    // The pools children are taken from (the root's are the interface's).
    void SetPools(WidgetPools* pools) { m_pools = pools; }

    WIDGET_TYPE Type() const { return m_type; }
    const char* Name() const { return m_name; }
    const WidgetRect& RelativeRect() const { return m_relative; }
    const WidgetRect& AbsoluteRect() const { return m_absolute; }
    const VECTOR4& Color() const { return m_color; }
    int IsHidden() const { return m_hidden; }
    int TakesFocus() const { return m_takesFocus; }
    int IsOneShot() const { return m_oneShot; }
    int HorizontalTreatment() const { return m_horizontalTreatment; }
    int VerticalTreatment() const { return m_verticalTreatment; }
    int WidthFromHeight() const { return m_widthFromHeight; }
    int HeightFromWidth() const { return m_heightFromWidth; }
    // The event's script file, empty when none; null for an event out of range.
    const char* EventScript(int event) const;
    // The widget laid out against: the parent, the root when a clone's parent has gone,
    // null for the root.
    Widget* LayoutParent() const;
    // The widget whose list holds this one.
    Widget* Owner() const { return m_owner; }
    std::size_t ChildCount() const { return m_children.size(); }
    Widget* Child(std::size_t index) const { return m_children[index]; }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void setType(WIDGET_TYPE type) { m_type = type; }
    // Draws the visible children in list order, removing each one-shot child once drawn.
    void drawChildren(Renderer* renderer);

private:
    void layoutThis();
    void releaseChild(Widget* child);
    Widget* topmost();
    ERROR_CODE addChildCommand(CommandTree* command);
    ERROR_CODE addEventCommand(CommandTree* command);

    WIDGET_TYPE m_type = WIDGET_VIRTUAL;
    std::vector<Widget*> m_children;  // lent by the pools until released
    char m_name[kNameSize] = {};
    WidgetRect m_relative{0.0f, 0.0f, 0.1f, 0.1f};
    WidgetRect m_absolute{0.0f, 0.0f, 100.0f, 100.0f};
    int m_widthFromHeight = 0;
    int m_heightFromWidth = 0;
    int m_verticalTreatment = -1;
    int m_horizontalTreatment = -1;
    VECTOR4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    int m_hidden = 0;
    int m_takesFocus = 0;
    int m_oneShot = 0;
    TypedPtr<Widget> m_parent;
    bool m_hasParent = false;  // laid out against a parent rather than the window
    Widget* m_owner = nullptr;
    WidgetPools* m_pools = nullptr;
    char m_eventScripts[WIDGET_EVENT_COUNT][kScriptSize] = {};
};
