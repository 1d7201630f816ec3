/*
 * Runs the screen interface. Each frame Update hit-tests the widget tree at the cursor and moves
 * the focus, running the old widget's lose-focus script and then the new widget's set-focus
 * script. Input moves the cursor, and mouse button 0 becomes a left click on the focused widget.
 * Draw runs the focus object's interface update, then draws the tree, the cursor and the focused
 * widget's name. New widgets are created under the root, which receives the interface's pools
 * before its Init.
 */
#include "render/Interface.h"

#include "core/Error.h"
#include "core/Profiler.h"
#include "core/TextBuffer.h"
#include "platform/InputManager.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/TextRenderer.h"
#include "render/WidgetBlock.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"
#include <vek/Value.h>
#include "world/Object.h"

namespace {

const Window* WindowComponent() { return static_cast<const Window*>(EngineServices::GetComponent(WINDOW)); }
InputManager* InputComponentOf() { return static_cast<InputManager*>(EngineServices::GetComponent(INPUT)); }

} // namespace

Interface::Interface()
{
    // The pools go to the root before its Init, and its rectangle is set only after Init.
    m_root.SetPools(&m_pools);
    m_root.Init(nullptr);
    m_root.SetRect(0.0f, 0.0f, 1.0f, 1.0f);
}

Interface::~Interface()
{
    // The tree is cleaned up while m_pools still exists: members are destroyed in reverse order,
    // and m_pools is declared before m_root.
    m_root.Cleanup();
    m_focusObject.ClearPtr();
}

// --- Focus and events -----------------------------------------------------------------------

void Interface::Update(float /*seconds*/)
{
    // The hit result is held in a safe reference, so a LOSEFOCUS script that releases the
    // candidate leaves it null rather than dangling.
    TypedPtr<Widget> candidate;
    candidate.SetPtr(m_root.FindWidgetAt(m_cursor.x, m_cursor.y));
    // While the same widget stays under the cursor nothing fires, so SETFOCUS runs once per change
    // of focus, not once per frame.
    if (candidate.Ptr() == m_focused.Ptr()) return;
    if (Widget* old = m_focused.Ptr()) fireEvent(old, WIDGET_LOSEFOCUS);
    // The script may have released the candidate: then nothing takes the focus this frame.
    m_focused.SetPtr(candidate.Ptr());
    if (Widget* focused = candidate.Ptr()) fireEvent(focused, WIDGET_SETFOCUS);
}

// The name is copied first: the script may release the widget or overwrite its events.
void Interface::fireEvent(Widget* widget, WIDGET_EVENT event)
{
    // The local copy keeps the script name valid after the widget is freed or its events are
    // rewritten; an empty name runs nothing.
    char script[Widget::kScriptSize];
    CopyText(script, widget->EventScript(event));
    if (script[0] == '\0') return;
    EngineServices* engine = EngineServices::Instance();
    // Marking the interface as running prevents the script from removing it while it runs.
    engine->BeginRunning(this);
    engine->RunScript(script);
    engine->EndRunning(this);  // may remove this component: nothing may follow
}

void Interface::ProcessInput(InputData* input)
{
    if (input == nullptr) return;
    if (input->id == INPUT_MOUSE_MOTION) moveCursor(*input);
    // The click goes to the focus chosen by the last Update, even if the cursor has moved since
    // then.
    Widget* focused = m_focused.Ptr();
    const InputManager* manager = InputComponentOf();
    // A click counts only while the input manager's reader reports a mouse.
    if (focused != nullptr && input->id == INPUT_MOUSE_BUTTON_0 && manager != nullptr &&
        manager->Reader() != nullptr && manager->Reader()->HasMouse() != 0)
        fireEvent(focused, WIDGET_LEFTCLICK);
}

// The upper bound first, so that a cursor larger than the window rests at 0.
void Interface::moveCursor(const InputData& input)
{
    m_cursor.x += input.motion.x;
    m_cursor.y += input.motion.y;
    if (const Window* window = WindowComponent()) {
        // Example: a window 800 pixels wide with cursor size 32 gives right 768, so x 790 clamps
        // to 768. A size of 900 gives right -100, and the lower clamp that follows then lifts x to
        // 0.
        const float right = static_cast<float>(window->Width()) - m_cursor.Size();
        const float bottom = static_cast<float>(window->Height()) - m_cursor.Size();
        if (m_cursor.x > right) m_cursor.x = right;
        if (m_cursor.y > bottom) m_cursor.y = bottom;
    }
    if (m_cursor.x < 0.0f) m_cursor.x = 0.0f;
    if (m_cursor.y < 0.0f) m_cursor.y = 0.0f;
}

void Interface::centreCursor()
{
    const Window* window = WindowComponent();
    // Without a window component the cursor goes to 0, 0.
    m_cursor.x = window != nullptr ? static_cast<float>(window->Width()) * 0.5f : 0.0f;
    m_cursor.y = window != nullptr ? static_cast<float>(window->Height()) * 0.5f : 0.0f;
}

// --- Drawing --------------------------------------------------------------------------------

void Interface::Draw(Renderer* renderer)
{
    // The focus object updates first, so any widget changes it makes appear in this frame's tree.
    if (Object* focus = m_focusObject.Ptr()) {
        ProfileScope scope(3, "Updating");
        focus->UpdateInterfaceSpecific(this);
    }
    m_root.Draw(renderer);
    const InputManager* input = InputComponentOf();
    // The cursor is drawn only while this interface is the input receiver and ShowCursor is on.
    if (input != nullptr && input->Receiver() == this && m_showCursor != 0) m_cursor.Draw(renderer);
    if (const Widget* focused = m_focused.Ptr()) TextRenderer::Text(focused->Name(), nullptr);
}

// --- Component ------------------------------------------------------------------------------

void Interface::ComponentNotification(EngineComponent* component, int added)
{
    // A newly added window makes the tree lay out again; removals and other component types are
    // ignored.
    if (added != 0 && component->ComponentType() == WINDOW) m_root.Layout();
}

void Interface::WindowResized(int /*width*/, int /*height*/) { m_root.Layout(); }

void Interface::CleanupRootWidget() { m_root.Cleanup(); }

void Interface::SetFocusObject(Object* object) { m_focusObject.SetPtr(object); }

// --- Exported operations --------------------------------------------------------------------

Widget* Interface::AddWidget(WIDGET_TYPE type, int atFront) { return m_root.AddChildWidget(type, atFront); }

Widget* Interface::GetWidget(const char* name) { return m_root.FindWidget(name); }

Widget* Interface::CloneWidget(Widget* source, int atFront)
{
    if (source == nullptr) return nullptr;
    // The clone takes source's type first and then its settings; if no widget could be created,
    // the result is null.
    Widget* clone = m_root.AddChildWidget(source->Type(), atFront);
    if (clone != nullptr) clone->CopyFrom(source);
    return clone;
}

// --- Commands -------------------------------------------------------------------------------

ERROR_CODE Interface::executeCommandTree(CommandTree* command)
{
    if (!command->IsAssignment()) {
        const int count = command->ValueCount();
        // Value(0) is read before the count is checked, but only branches that require exactly one
        // value use it.
        const VALUE* value = command->Value(0);
        if (count == 0 && Is(command, "Reset")) {
            CleanupRootWidget();
            return ERROR_NONE;
        }
        if (count == 0 && Is(command, "Cursor")) {
            m_cursor.ExecuteCommandTrees(command->Children());
            return ERROR_NONE;
        }
        if (count == 1 && Is(command, "AddWidget")) return addWidgetCommand(command);
        if (count == 1 && Is(command, "ClearScreen")) {
            // Only a vector value is accepted; with no renderer the colour is dropped, but the
            // command still succeeds.
            if (value->kind != VALUE_VECTOR) return BaseError(ERROR_INVALID_ARGUMENT, "%s::%s", "Interface", "ClearScreen");
            if (auto* renderer = static_cast<Renderer*>(EngineServices::GetComponent(RENDERER)))
                renderer->SetClearColor(value->vector);
            return ERROR_NONE;
        }
        if (count == 1 && Is(command, "ShowCursor")) {
            // Any value other than a true identifier hides the cursor; showing it also centres the
            // cursor in the window.
            m_showCursor = value->kind == VALUE_IDENTIFIER && IsTrue(value->text) ? 1 : 0;
            if (m_showCursor != 0) centreCursor();
            return ERROR_NONE;
        }
    }
    // Assignments and every command not matched above fall through to the base component.
    return InterfaceComponent::executeCommandTree(command);
}

ERROR_CODE Interface::addWidgetCommand(CommandTree* command)
{
    const VALUE* value = command->Value(0);
    if (value->kind != VALUE_IDENTIFIER) return BaseError(ERROR_INVALID_ARGUMENT, "%s::%s", "Interface", "AddWidget");
    WIDGET_TYPE type;
    if (!ParseWidgetType(value->text, type)) return BaseError(ERROR_FAILED, "unknown widget type '%s'", value->text);
    // Only a widget that was created runs the block; the command returns ERROR_NONE either way.
    if (Widget* widget = AddWidget(type, 0)) RunWidgetBlock(widget, command->Children());
    return ERROR_NONE;
}
