#pragma once

#include "platform/InputData.h"
#include "platform/InputReader.h"
#include "script/BaseClassPtr.h"
#include "script/InputComponent.h"

#include <memory>
#include <string>

class Window;

// The INPUT component ("InputManager"): once per frame it takes the reader's events, runs
// the script text bound to the identifier of every press, and hands every event to the
// object that has taken input control (held by a safe reference). It also captures and
// releases the mouse, telling the WINDOW component to hide or show the cursor.
//
// Scripts: AcquireMouse, ReleaseMouse, ToggleMouse, UnbindInput(name),
// BindInputToScript(name, "text").
class InputManager final : public InputComponent {
public:
    // The factory of the INPUT slot. The reader comes from the installed reader factory.
    static InputManager* Create();
    ~InputManager() override;

    // Replaces the factory that makes readers (tests plug in scripted readers); null
    // restores the platform's reader.
    static void SetReaderFactory(InputReaderFactory factory);

    const char* ClassName() const override { return "InputManager"; }
    void Update(float seconds) override;
    // When the WINDOW component leaves: the reader (which reads through the window) goes
    // first, then the engine is asked to shut this component down.
    void ComponentNotification(EngineComponent* component, int added) override;
    void SetReceiver(BaseClass* receiver) override;

    // Captures (on) or releases the mouse; the cursor is hidden while it is captured.
    void CaptureMouse(int on);
    int MouseCaptured() const { return m_mouseCaptured; }
    // The script text bound to an identifier, or null.
    const char* BoundScript(int id) const;
    BaseClass* Receiver() const { return m_receiver.Ptr(); }
    InputReader* Reader() const { return m_reader.get(); }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    InputManager();
    ERROR_CODE bindCommand(CommandTree* command, bool bind);
    void releaseReader();

    std::unique_ptr<std::string> m_scriptBindings[INPUT_IDENTIFIER_COUNT];
    std::unique_ptr<InputReader> m_reader;  // null when making or setting it up failed
    BaseClassPtr m_receiver;
    int m_mouseCaptured = 0;  // what was last asked, whether or not a mouse exists
};
