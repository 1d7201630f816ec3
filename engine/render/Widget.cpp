/*
 * Builds the widget tree: children are taken from the shared pools, laid out against their
 * parent's absolute rectangle, drawn in list order and given back to the pools on removal. Every
 * setter that changes placement calls Layout, which places this widget and then each child, so a
 * parent is always placed before its children. Removal runs the child's Cleanup, which releases
 * its own children and clears the safe references to it, before the child returns to its pool.
 * Script commands are matched by name and value count; anything unmatched falls through to
 * BaseClass.
 */
#include "render/Widget.h"

#include "core/Error.h"
#include "core/TextBuffer.h"
#include "platform/Window.h"
#include "render/WidgetBlock.h"
#include "render/WidgetPools.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"
#include <vek/Value.h>

#include <cstring>

namespace {

// Each list is indexed by its enum, so the words must follow the enum order.
constexpr const char* kTypeWords[WIDGET_TYPE_COUNT] = {"VIRTUAL", "GRAPHIC", "TEXT"};
constexpr const char* kEventWords[WIDGET_EVENT_COUNT] = {"SETFOCUS", "LOSEFOCUS", "LEFTCLICK"};

// A treatment written as anything but an integer is no treatment.
int TreatmentOf(const VALUE& value) { return value.kind == VALUE_INT ? value.intValue : -1; }
// Only an identifier that IsTrue accepts sets the flag; a string or a number gives 0.
int FlagOf(const VALUE& value) { return value.kind == VALUE_IDENTIFIER && IsTrue(value.text) ? 1 : 0; }

} // namespace

bool ParseWidgetType(const char* word, WIDGET_TYPE& type)
{
    for (int index = 0; index < WIDGET_TYPE_COUNT; ++index) {
        // A null word fails every comparison, so the result is false and type is left unchanged.
        if (word != nullptr && std::strcmp(word, kTypeWords[index]) == 0) {
            type = static_cast<WIDGET_TYPE>(index);
            return true;
        }
    }
    return false;
}

bool ParseWidgetEvent(const char* word, WIDGET_EVENT& event)
{
    for (int index = 0; index < WIDGET_EVENT_COUNT; ++index) {
        if (word != nullptr && std::strcmp(word, kEventWords[index]) == 0) {
            event = static_cast<WIDGET_EVENT>(index);
            return true;
        }
    }
    return false;
}

Widget::Widget()
{
    addProperty("name", m_name, PROPERTY_STRING, sizeof m_name);
    addProperty("hidden", &m_hidden, PROPERTY_BOOL, sizeof m_hidden);
    addProperty("takes_focus", &m_takesFocus, PROPERTY_BOOL, sizeof m_takesFocus);
    addProperty("one_shot", &m_oneShot, PROPERTY_BOOL, sizeof m_oneShot);
}

Widget::~Widget() = default;

// --- Life -----------------------------------------------------------------------------------

void Widget::Init(Widget* parent)
{
    // A widget taken from a pool may still carry state from an earlier use, so every field is
    // reset. The parent is set before Layout so that the first placement uses it.
    m_relative = WidgetRect{0.0f, 0.0f, 0.1f, 0.1f};
    m_absolute = WidgetRect{0.0f, 0.0f, 100.0f, 100.0f};
    m_horizontalTreatment = -1;
    m_verticalTreatment = -1;
    m_widthFromHeight = 0;
    m_heightFromWidth = 0;
    m_hidden = 0;
    m_oneShot = 0;
    m_takesFocus = 0;
    m_name[0] = '\0';
    m_type = WIDGET_VIRTUAL;
    m_color = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_parent.SetPtr(parent);
    m_hasParent = parent != nullptr;
    for (char* script : m_eventScripts) script[0] = '\0';
    Layout();
}

void Widget::CopyFrom(Widget* source)
{
    // Copying from itself is skipped as well.
    if (source == nullptr || source == this) return;
    m_hidden = source->m_hidden;
    m_oneShot = source->m_oneShot;
    m_takesFocus = source->m_takesFocus;
    CopyText(m_name, source->m_name);
    m_type = source->m_type;
    // The clone takes the source's layout parent, which is the root when the source's own parent
    // has gone.
    m_parent.SetPtr(source->LayoutParent());
    m_hasParent = source->m_hasParent;
    m_widthFromHeight = source->m_widthFromHeight;
    m_heightFromWidth = source->m_heightFromWidth;
    m_horizontalTreatment = source->m_horizontalTreatment;
    m_verticalTreatment = source->m_verticalTreatment;
    // The rectangle and colour go through SetRect and SetColor, so Layout and OnColorChanged run
    // for the new settings.
    const WidgetRect rect = source->m_relative;
    SetRect(rect.x, rect.y, rect.w, rect.h);
    SetColor(source->m_color);
}

void Widget::Cleanup()
{
    std::vector<Widget*> children;
    // The list is emptied before any child is released, so this widget lists none of them while
    // they are cleaned up.
    children.swap(m_children);
    for (Widget* child : children) releaseChild(child);
    BaseClass::Cleanup();
}

void Widget::releaseChild(Widget* child)
{
    // Cleanup comes first, so the child's own subtree returns to the pools and its safe references
    // are cleared before it can be handed out again. Without pools the child is only unlinked.
    child->Cleanup();
    child->m_parent.ClearPtr();
    child->m_owner = nullptr;
    if (m_pools != nullptr) m_pools->Give(child);
}

Widget* Widget::AddChildWidget(WIDGET_TYPE type, int atFront)
{
    if (m_pools == nullptr || type < 0 || type >= WIDGET_TYPE_COUNT) return nullptr;
    Widget* child = m_pools->Take(type);
    if (child == nullptr) return nullptr;
    // The child inherits these pools so it can take children of its own. It is listed before Init,
    // so it is already in the tree when Init lays it out.
    child->m_pools = m_pools;
    child->m_owner = this;
    if (atFront != 0) m_children.insert(m_children.begin(), child);
    else m_children.push_back(child);
    child->Init(this);
    return child;
}

// --- Queries --------------------------------------------------------------------------------

Widget* Widget::FindWidget(const char* name)
{
    if (name == nullptr) return nullptr;
    if (std::strcmp(m_name, name) == 0) return this;
    for (Widget* child : m_children) {
        if (Widget* found = child->FindWidget(name)) return found;
    }
    return nullptr;
}

Widget* Widget::FindWidgetAt(float x, float y)
{
    const WidgetRect& r = m_absolute;
    // The test is strict, so a point on an edge misses: with x 0 and width 100, x 0 and x 100 miss
    // and x 50 hits. Children are searched only inside this rectangle.
    if (!(r.x < x && x < r.x + r.w && r.y < y && y < r.y + r.h)) return nullptr;
    for (Widget* child : m_children) {
        if (Widget* found = child->FindWidgetAt(x, y)) return found;
    }
    // Children win over this widget. A widget that does not take focus is never returned itself,
    // though its children can still be hit.
    return m_takesFocus > 0 ? this : nullptr;
}

const char* Widget::EventScript(int event) const
{
    return event >= 0 && event < WIDGET_EVENT_COUNT ? m_eventScripts[event] : nullptr;
}

Widget* Widget::topmost()
{
    // Climbs the owner chain to the widget that has no owner.
    Widget* widget = this;
    while (widget->m_owner != nullptr) widget = widget->m_owner;
    return widget;
}

Widget* Widget::LayoutParent() const
{
    // The safe reference is null both after the parent's Cleanup and for the root; m_hasParent
    // tells the two cases apart.
    if (Widget* parent = m_parent.Ptr()) return parent;
    if (!m_hasParent) return nullptr;
    Widget* root = const_cast<Widget*>(this)->topmost();
    // A widget that is itself topmost has nothing to lay out against.
    return root != this ? root : nullptr;
}

// --- Layout ---------------------------------------------------------------------------------

void Widget::SetRect(float x, float y, float w, float h)
{
    m_relative = WidgetRect{x, y, w, h};
    Layout();
}

void Widget::SetHorizontalTreatment(int treatment, int widthFromHeight)
{
    m_horizontalTreatment = treatment;
    m_widthFromHeight = widthFromHeight;
    Layout();
}

void Widget::SetVerticalTreatment(int treatment, int heightFromWidth)
{
    m_verticalTreatment = treatment;
    m_heightFromWidth = heightFromWidth;
    Layout();
}

void Widget::SetColor(const VECTOR4& color)
{
    m_color = color;
    OnColorChanged();
}

void Widget::Hide(int hidden) { m_hidden = hidden; }

void Widget::SetText(const char* /*text*/) {}
void Widget::OnLayoutChanged() {}
void Widget::OnColorChanged() {}

void Widget::Layout()
{
    layoutThis();
    OnLayoutChanged();
    for (Widget* child : m_children) child->Layout();
}

void Widget::layoutThis()
{
    const Widget* parent = LayoutParent();
    if (parent == nullptr) {
        // A widget whose parent has gone and that has no replacement keeps its last absolute
        // rectangle.
        if (m_hasParent) return;
        // The root spans the whole window; without a window component it keeps its previous
        // rectangle.
        if (const auto* window = static_cast<const Window*>(EngineServices::GetComponent(WINDOW)))
            m_absolute = WidgetRect{0.0f, 0.0f, static_cast<float>(window->Width()), static_cast<float>(window->Height())};
        return;
    }
    const WidgetRect& p = parent->m_absolute;
    const WidgetRect& r = m_relative;
    // Worked example: a parent at {100, 50, 400, 200} with relative {0.5, 0.5, 0.25, 0.1} gives x
    // 300, y 150, w 100, h 20.
    float x = r.x * p.w + p.x;
    float y = r.y * p.h + p.y;
    float w = r.w * p.w;
    float h = r.h * p.h;
    // Only one side can follow the other, and height-from-width takes precedence. With the parent
    // above, heightFromWidth gives h = 0.1 × 400 = 40.
    if (m_heightFromWidth != 0) h = r.h * p.w;
    else if (m_widthFromHeight != 0) w = r.w * p.h;
    // Treatment 0 centres the widget on x and treatment 1 puts its right edge there; any other
    // value, -1 included, keeps x as the left edge. Above, treatment 0 moves x from 300 to 250.
    if (m_horizontalTreatment == 0) x -= w * 0.5f;
    else if (m_horizontalTreatment == 1) x -= w;
    // The same rule applies vertically: 0 centres on y and 1 puts the bottom edge at y.
    if (m_verticalTreatment == 0) y -= h * 0.5f;
    else if (m_verticalTreatment == 1) y -= h;
    m_absolute = WidgetRect{x, y, w, h};
}

// --- Drawing --------------------------------------------------------------------------------

void Widget::Draw(Renderer* renderer) { drawChildren(renderer); }

void Widget::drawChildren(Renderer* renderer)
{
    // The index advances only past kept children; after a one-shot child is erased, the same index
    // holds the next child. A hidden one-shot child is not drawn, so it stays.
    std::size_t index = 0;
    while (index < m_children.size()) {
        Widget* child = m_children[index];
        if (child->m_hidden != 0) {
            ++index;
            continue;
        }
        child->Draw(renderer);
        if (child->m_oneShot != 0) {
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
            // The child is unlinked before it is released, so the list never holds a widget that
            // is already back in the pool.
            releaseChild(child);
        } else {
            ++index;
        }
    }
}

// --- Commands -------------------------------------------------------------------------------

ERROR_CODE Widget::executeCommandTree(CommandTree* command)
{
    if (!command->IsAssignment()) {
        const int count = command->ValueCount();
        const VALUE* first = command->Value(0);
        if (count == 1 && Is(command, "AddWidget")) return addChildCommand(command);
        if (count == 1 && Is(command, "SetRect")) {
            // RECT(x, y, w, h) arrives as a vector whose z and w carry the width and height.
            if (first->kind != VALUE_VECTOR) return BaseError(ERROR_INVALID_ARGUMENT, "SetRect");
            SetRect(first->vector.x, first->vector.y, first->vector.z, first->vector.w);
            return ERROR_NONE;
        }
        if (count == 1 && Is(command, "SetColor")) {
            // A value that is not a vector is ignored without an error.
            if (first->kind == VALUE_VECTOR) SetColor(first->vector);
            return ERROR_NONE;
        }
        if (count == 2 && Is(command, "HorizontalTreatment")) {
            // A treatment that is not an integer becomes -1, which means no alignment offset.
            SetHorizontalTreatment(TreatmentOf(*first), FlagOf(*command->Value(1)));
            return ERROR_NONE;
        }
        if (count == 2 && Is(command, "VerticalTreatment")) {
            SetVerticalTreatment(TreatmentOf(*first), FlagOf(*command->Value(1)));
            return ERROR_NONE;
        }
        if (count == 2 && Is(command, "AddEvent")) return addEventCommand(command);
    }
    return BaseClass::executeCommandTree(command);
}

ERROR_CODE Widget::addChildCommand(CommandTree* command)
{
    const VALUE* value = command->Value(0);
    if (value->kind != VALUE_IDENTIFIER) return BaseError(ERROR_INVALID_ARGUMENT, "AddChildWidget");
    WIDGET_TYPE type;
    if (!ParseWidgetType(value->text, type)) return BaseError(ERROR_FAILED, "unknown widget type '%s'", value->text);
    // A widget without pools makes no child; the block is then skipped and the command still
    // succeeds.
    if (Widget* child = AddChildWidget(type, 0)) RunWidgetBlock(child, command->Children());
    return ERROR_NONE;
}

ERROR_CODE Widget::addEventCommand(CommandTree* command)
{
    const VALUE* event = command->Value(0);
    const VALUE* file = command->Value(1);
    if (event->kind != VALUE_IDENTIFIER || file->kind != VALUE_STRING)
        return BaseError(ERROR_INVALID_ARGUMENT, "Widget::AddEvent");
    WIDGET_EVENT slot;
    if (!ParseWidgetEvent(event->text, slot)) {
        // The unknown word is reported, and the caller receives the invalid-argument error.
        BaseError(ERROR_FAILED, "unknown widget event '%s'", event->text);
        return BaseError(ERROR_INVALID_ARGUMENT, "Widget::AddEvent");
    }
    // A second AddEvent for the same event replaces the first file.
    CopyText(m_eventScripts[slot], file->text);
    return ERROR_NONE;
}
