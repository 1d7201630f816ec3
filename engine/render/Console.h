#pragma once

#include <vek/Vector4.h>
#include "script/ConsoleComponent.h"
#include "render/ScreenQuad.h"

#include <cstddef>

class Material;

// The CONSOLE component ("Console"): a drop-down console over the top `height` of the window.
// ToggleConsole opens it (it is drawn at once, takes input from whichever object had it at
// its next update and slides down over half a second) and closes it (input goes back at once
// to the object it was taken from, null included; it slides up and stops being drawn).
// Typed keys build a command line after the prompt ">"; Return runs the text after the
// prompt as script text, with the console marked running, and F1 brings back the last line
// run. It keeps the last kHistoryLines lines of output (the console's log messages and the
// lines run) and shows the newest kShownLines.
//
// Script: ToggleConsole, UseFont("name"), Material { block }; properties height (0.5),
// color (0.5, 0.5, 0.5, 1), text_color (1, 1, 1, 1).
class Console final : public ConsoleComponent {
public:
    static constexpr std::size_t kLineSize = 128;
    static constexpr std::size_t kHistoryLines = 20;
    static constexpr std::size_t kShownLines = 10;

    Console();
    ~Console() override;

    const char* ClassName() const override { return "Console"; }
    // Takes input while open and slides.
    void Update(float seconds) override;
    // The background and the text, while visible.
    void Draw(Renderer* renderer) override;
    // Keys edit the command line; presses only, but for the shift keys' releases.
    void ProcessInput(InputData* input) override;
    // A new RENDERER: the window's size is read again.
    void ComponentNotification(EngineComponent* component, int added) override;
    void WindowResized(int width, int height) override;
    // Keeps at most kLineSize - 1 characters, without trailing line breaks.
    void AddLine(const char* text) override;

    void Toggle();

    int IsOpen() const { return m_open; }
    int IsVisible() const { return m_visible; }
    float Slide() const { return m_slide; }
    const char* CommandLine() const { return m_commandLine; }
    const char* LastCommand() const { return m_lastCommand; }
    // The age-th newest history line (0 the newest); empty beyond the history.
    const char* HistoryLine(std::size_t age) const;
    int Font() const { return m_font; }
    const ScreenQuad& Background() const { return m_background; }
    Material* GetMaterial() const { return m_material; }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    void takeInput();
    void giveInputBack();
    void press(int id);
    void append(char character);
    void erase();
    void recall();
    void executeLine();
    void drawText(float bottom) const;
    ERROR_CODE useFont(const char* name);

    ScreenQuad m_background;
    Material* m_material = nullptr;  // owned by the material pool
    float m_windowWidth = 0.0f;
    float m_windowHeight = 0.0f;
    float m_height = 0.5f;
    int m_open = 0;
    int m_visible = 0;
    VECTOR4 m_color{0.5f, 0.5f, 0.5f, 1.0f};
    VECTOR4 m_textColor{1.0f, 1.0f, 1.0f, 1.0f};
    BaseClassPtr m_previousReceiver;
    float m_slide = 1.0f;
    char m_commandLine[kLineSize] = ">";
    char m_lastCommand[kLineSize] = {};
    int m_shift = 0;
    std::size_t m_lineLength = 1;
    char m_history[kHistoryLines][kLineSize] = {};
    std::size_t m_historyPosition = 0;
    int m_font = -1;
};
