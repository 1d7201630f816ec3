/*
 * Builds the reader from the installed factory, or from X11InputReader::Create when none is
 * installed, and each Update drains the reader's events into a pooled list before handing them
 * out. For every press with a bound script, the text runs first and the event then goes to
 * whatever receiver is current at that moment. A self-reference is checked after each script and
 * ends the loop once this manager is gone. CaptureMouse pushes m_mouseCaptured to both the reader
 * and the window cursor, and the destructor and the window-removal path call it before dropping
 * the reader. Script commands not matched here fall through to InputComponent.
 */
#include "platform/InputManager.h"

#include "core/Error.h"
#include "core/Log.h"
#include "platform/Window.h"
#include "platform/X11InputReader.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"
#include "script/InputIdentifier.h"
#include <vek/Value.h>

#include <cstring>

namespace {

ContainerPool<InputData>& EventPool()
{
    static ContainerPool<InputData> pool("InputData");
    return pool;
}

InputReaderFactory& ReaderFactory()
{
    // Null means no factory is installed; the constructor then falls back to the X11 reader.
    static InputReaderFactory factory = nullptr;
    return factory;
}

Window* WindowComponent() { return static_cast<Window*>(EngineServices::GetComponent(WINDOW)); }


// Guards every index into m_scriptBindings: -1 or INPUT_IDENTIFIER_COUNT is rejected.
bool IsBindable(int id) { return id >= 0 && id < INPUT_IDENTIFIER_COUNT; }

} // namespace

InputManager* InputManager::Create() { return new InputManager(); }

void InputManager::SetReaderFactory(InputReaderFactory factory) { ReaderFactory() = factory; }

InputManager::InputManager()
{
    const InputReaderFactory factory = ReaderFactory() != nullptr ? ReaderFactory() : &X11InputReader::Create;
    m_reader.reset(factory(WindowComponent()));
    // A failed factory leaves m_reader null, and Update and CaptureMouse then skip the reader.
    if (m_reader == nullptr) return;
    Vek::Log::Message(Vek::LOG_MEDIUM, "Initializing input reader...\n");
    m_reader->Initialise();
}

InputManager::~InputManager()
{
    // The pointer this manager captured is freed whatever happens to the manager.
    if (m_mouseCaptured != 0) CaptureMouse(0);
    // Comes after CaptureMouse(0), so the reader is told of the release before it goes.
    releaseReader();
    m_receiver.ClearPtr();
}

void InputManager::releaseReader() { m_reader.reset(); }

void InputManager::Update(float /*seconds*/)
{
    if (m_reader == nullptr) return;
    // The frame's events are taken first: a bound script may change the bindings, the
    // receiver, the window or this component while they are handed out.
    LinkedList<InputData> events(&EventPool());
    m_reader->Read(&events);
    BaseClassPtr self;
    self.SetPtr(this);
    for (Container<InputData>* node = events.First(); node != nullptr && self.Ptr() != nullptr; node = node->next) {
        InputData event = node->item;
        // Only events with a nonzero state run scripts; releases go only to the receiver.
        if (event.state != 0 && IsBindable(event.id) && m_scriptBindings[event.id] != nullptr) {
            // Copied because the script may rebind or unbind this id and free the stored string.
            const std::string text = *m_scriptBindings[event.id];
            EngineServices::Instance()->ExecuteScript(text.c_str());
            if (self.Ptr() == nullptr) break;
        }
        // Read again for each event, as a script may have changed the receiver.
        if (BaseClass* receiver = m_receiver.Ptr()) receiver->ProcessInput(&event);
    }
    events.Clear();
}

void InputManager::ComponentNotification(EngineComponent* component, int added)
{
    if (added != 0 || component->ComponentType() != WINDOW) return;
    // The reader reads through the window's connection, which closes with the window.
    if (m_mouseCaptured != 0) CaptureMouse(0);
    releaseReader();
    Vek::Log::Message(Vek::LOG_MEDIUM, "(InputManager must be shut down)\n");
    EngineServices::Instance()->RemoveComponentWhenIdle(INPUT);  // may delete this component
}

void InputManager::SetReceiver(BaseClass* receiver) { m_receiver.SetPtr(receiver); }

void InputManager::CaptureMouse(int on)
{
    // Any nonzero value stores 1; for example, CaptureMouse(5) stores 1 and hides the cursor.
    m_mouseCaptured = on != 0 ? 1 : 0;
    if (m_reader != nullptr) m_reader->SetMouseCaptured(m_mouseCaptured);
    if (Window* window = WindowComponent()) window->SetCursorVisible(m_mouseCaptured != 0 ? 0 : 1);
}

const char* InputManager::BoundScript(int id) const
{
    if (!IsBindable(id) || m_scriptBindings[id] == nullptr) return nullptr;
    return m_scriptBindings[id]->c_str();
}

ERROR_CODE InputManager::executeCommandTree(CommandTree* command)
{
    if (!command->IsAssignment()) {
        const int values = command->ValueCount();
        // Each command needs its exact value count; AcquireMouse with a value falls through to
        // InputComponent.
        if (values == 0 && Is(command, "AcquireMouse")) {
            CaptureMouse(1);
            return ERROR_NONE;
        }
        if (values == 0 && Is(command, "ReleaseMouse")) {
            CaptureMouse(0);
            return ERROR_NONE;
        }
        if (values == 0 && Is(command, "ToggleMouse")) {
            // The manager's own record: a reader without a mouse never reports a capture.
            CaptureMouse(m_mouseCaptured != 0 ? 0 : 1);
            return ERROR_NONE;
        }
        if (values == 1 && Is(command, "UnbindInput")) return bindCommand(command, false);
        if (values == 2 && Is(command, "BindInputToScript") && command->Value(1)->kind == VALUE_STRING)
            return bindCommand(command, true);
    }
    return InputComponent::executeCommandTree(command);
}

ERROR_CODE InputManager::bindCommand(CommandTree* command, bool bind)
{
    const char* name = command->Value(0)->text;
    const int id = ParseInputIdentifier(name);
    if (!IsBindable(id)) return BaseError(ERROR_FAILED, "unknown input identifier '%s'", name);
    // Binding replaces any earlier text; unbinding an unbound id succeeds and does nothing.
    if (bind) m_scriptBindings[id] = std::make_unique<std::string>(command->Value(1)->text);
    else m_scriptBindings[id].reset();
    return ERROR_NONE;
}
