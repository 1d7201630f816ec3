/*
 * Runs the drop-down console. Toggle flips the open flag; Update then takes input from the current
 * receiver while open and moves m_slide between 0 (fully down) and 1 (fully up), and Draw scales
 * the background's position and colour by that slide. Key presses arrive through ProcessInput and
 * edit m_commandLine, which always starts with the prompt character; Return moves its text into
 * the history ring and runs it as script. History lives in a fixed ring of kHistoryLines buffers
 * indexed by m_historyPosition. The window size is read at construction, on resize and when a
 * renderer appears, and it sizes both the quad and the text area.
 */
#include "render/Console.h"

#include "core/Error.h"
#include "core/TextBuffer.h"
#include "platform/InputData.h"
#include "platform/InputManager.h"
#include "platform/Window.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "render/TextRenderer.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"
#include <vek/Value.h>

#include <cstring>

namespace {

// Input identifiers of the keys the console reads.
constexpr int kFirstLetter = 13;   // A
constexpr int kLastLetter = 38;    // Z
constexpr int kFirstDigit = 39;    // 0
constexpr int kLastDigit = 48;     // 9
constexpr int kF1 = 49;
constexpr int kLeftShift = 70;
constexpr int kRightShift = 71;
constexpr int kBackspace = 74;
constexpr int kSpace = 76;
constexpr int kReturn = 77;
constexpr int kFirstPunctuation = 78;
constexpr int kLastPunctuation = 87;

// Indexed by the key's offset from the start of its range: digit key 1 (id 40) gives '!' when
// shifted.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";
constexpr char kPunctuation[] = "[]=,/\\'-.;";
constexpr char kShiftedPunctuation[] = "{}+<?|\"_>:";

// At 2 per second, a full slide from 0 to 1 takes half a second.
constexpr float kSlideSpeed = 2.0f;  // of the console's height a second
constexpr float kHistoryShade = 0.8f;

InputManager* InputComponentOf() { return static_cast<InputManager*>(EngineServices::GetComponent(INPUT)); }

bool IsShift(int id) { return id == kLeftShift || id == kRightShift; }

// Letters and digits map by fixed offsets into ASCII: id 13 gives 97 ('a') or, shifted, 65 ('A'),
// and id 39 gives 48 ('0'). A result of '\0' means the key types nothing.
char Typed(int id, bool shift)
{
    if (id >= kFirstLetter && id <= kLastLetter) return static_cast<char>(shift ? id + 52 : id + 84);
    if (id >= kFirstDigit && id <= kLastDigit)
        return shift ? kShiftedDigits[id - kFirstDigit] : static_cast<char>(id + 9);
    if (id >= kFirstPunctuation && id <= kLastPunctuation)
        return shift ? kShiftedPunctuation[id - kFirstPunctuation] : kPunctuation[id - kFirstPunctuation];
    if (id == kSpace) return ' ';
    return '\0';
}

// All four components are scaled, alpha included.
VECTOR4 Scaled(const VECTOR4& colour, float factor)
{
    return {colour.x * factor, colour.y * factor, colour.z * factor, colour.w * factor};
}

} // namespace

Console::Console() : m_material(Material::CreateMaterial())
{
    // With this blend the result is the background colour plus the scene multiplied by that
    // colour, so the background tints what lies behind it.
    m_material->renderFlags = RenderFlags::ALPHABLEND;
    m_material->sourceBlend = BlendModes::ONE;
    m_material->destinationBlend = BlendModes::SRCCOLOR;
    addProperty("height", &m_height, PROPERTY_FLOAT, sizeof m_height);
    addProperty("color", &m_color, PROPERTY_VECTOR4, sizeof m_color);
    addProperty("text_color", &m_textColor, PROPERTY_VECTOR4, sizeof m_textColor);
    // A console made after the renderer would otherwise know no size until the next resize.
    if (const auto* window = static_cast<const Window*>(EngineServices::GetComponent(WINDOW)))
        WindowResized(static_cast<int>(window->Width()), static_cast<int>(window->Height()));
}

Console::~Console() { giveInputBack(); }

// --- Opening and closing --------------------------------------------------------------------

void Console::Toggle()
{
    // Opening makes the console visible at once; closing leaves it visible until Update finishes
    // sliding it up.
    m_open = m_open != 0 ? 0 : 1;
    if (m_open != 0) m_visible = 1;
    else giveInputBack();
}

void Console::takeInput()
{
    InputManager* input = InputComponentOf();
    // Returning when the console already receives input keeps m_previousReceiver from being
    // overwritten with the console itself on every update.
    if (input == nullptr || input->Receiver() == this) return;
    m_previousReceiver.SetPtr(input->Receiver());
    input->SetReceiver(this);
}

// Whoever had input before the console gets it back, even nobody: a closed console must not
// go on typing.
void Console::giveInputBack()
{
    InputManager* input = InputComponentOf();
    // Input is restored only while the console still holds it, so a receiver that someone else set
    // in the meantime is not undone.
    if (input != nullptr && input->Receiver() == this) input->SetReceiver(m_previousReceiver.Ptr());
    m_previousReceiver.ClearPtr();
}

void Console::Update(float seconds)
{
    if (m_open != 0) {
        takeInput();
        // Example: from slide 1 at 0.1 s per update it goes to 0.8, then 0.6 and so on, and is
        // clamped at 0.
        if (m_slide > 0.0f) m_slide -= kSlideSpeed * seconds;
        if (m_slide < 0.0f) m_slide = 0.0f;
        return;
    }
    if (m_slide < 1.0f) {
        m_slide += kSlideSpeed * seconds;
        // Visibility ends only when the slide reaches 1, so the console stays drawn while it
        // slides away.
        if (m_slide >= 1.0f) {
            m_slide = 1.0f;
            m_visible = 0;
        }
    }
}

// --- Typing ---------------------------------------------------------------------------------

void Console::ProcessInput(InputData* input)
{
    if (input == nullptr) return;
    // Releases are ignored except for shift, whose release must clear the flag set by its press.
    if (input->state == 0) {
        if (IsShift(input->id)) m_shift = 0;
        return;
    }
    press(input->id);
}

void Console::press(int id)
{
    // The order matters: special keys are tested before Typed, whose '\0' for unmapped keys
    // appends nothing.
    if (id == kReturn) executeLine();
    else if (id == kF1) recall();
    else if (IsShift(id)) m_shift = 1;
    else if (id == kBackspace) erase();
    else if (const char typed = Typed(id, m_shift != 0)) append(typed);
}

void Console::append(char character)
{
    // This leaves room for the terminator: with kLineSize 128 the line holds at most 127
    // characters, prompt included.
    if (m_lineLength >= kLineSize - 1) return;
    m_commandLine[m_lineLength++] = character;
    m_commandLine[m_lineLength] = '\0';
}

// The prompt stays: without it the next line run would lose its first character.
void Console::erase()
{
    if (m_lineLength <= 1) return;
    m_commandLine[--m_lineLength] = '\0';
}

void Console::recall()
{
    if (m_lastCommand[0] == '\0') return;
    // m_lastCommand holds the whole line with its prompt, so the recalled line is ready to edit,
    // and its length is counted again from it.
    CopyText(m_commandLine, m_lastCommand);
    m_lineLength = std::strlen(m_commandLine);
}

// The line is copied and the console made ready before it runs: the script may type, close
// the console or try to remove it, which the engine refuses while it runs.
void Console::executeLine()
{
    char text[kLineSize];
    // Skips the prompt, so the history and the script get only what was typed.
    CopyText(text, m_commandLine + 1);
    AddLine(text);
    CopyText(m_lastCommand, m_commandLine);
    CopyText(m_commandLine, ">");
    m_lineLength = 1;
    EngineServices* engine = EngineServices::Instance();
    engine->BeginRunning(this);
    engine->ExecuteScript(text);
    engine->EndRunning(this);  // may remove this component: nothing may follow
}

// --- History --------------------------------------------------------------------------------

void Console::AddLine(const char* text)
{
    // Overwrites the oldest slot, so the ring always holds the newest kHistoryLines lines.
    char* line = m_history[m_historyPosition];
    CopyText(line, kLineSize, text);
    // Trailing CR and LF characters are stripped one at a time, so "ok\r\n" becomes "ok"; an empty
    // string stays empty.
    for (std::size_t length = std::strlen(line); length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r');)
        line[--length] = '\0';
    m_historyPosition = (m_historyPosition + 1) % kHistoryLines;
}

const char* Console::HistoryLine(std::size_t age) const
{
    if (age >= kHistoryLines) return "";
    // The newest line sits just behind m_historyPosition: with position 3, age 0 reads slot 2 and
    // age 3 wraps to slot 19. Slots never written are zero-filled and read as empty.
    return m_history[(m_historyPosition + kHistoryLines - 1 - age) % kHistoryLines];
}

// --- Drawing --------------------------------------------------------------------------------

void Console::Draw(Renderer* renderer)
{
    if (m_visible == 0 || renderer == nullptr) return;
    // Example: height 0.5 in a 600-pixel window gives h = 300; at slide 0.5 top is -150 and bottom
    // is 150, so the upper half is off screen.
    const float h = m_height * m_windowHeight;
    const float top = -h * m_slide;
    const float bottom = h - h * m_slide;
    // The background fades in as it slides down and reaches its full colour only at slide 0.
    const VECTOR4 colour = Scaled(m_color, 1.0f - m_slide);
    m_background.SetColor(renderer->ColorToVertexColor(colour.x, colour.y, colour.z, colour.w));
    m_background.SetRect(0.0f, top, m_windowWidth, bottom - top);
    if (m_background.Info() != nullptr) renderer->Submit(RENDERBUCKET_OVERLAY, m_background.Info(), m_material, 1.0f);
    drawText(bottom);
}

void Console::drawText(float bottom) const
{
    // Text is laid out in the area above the background's bottom edge, so it moves with the slide.
    const TextArea area{0.0f, 0.0f, m_windowWidth, bottom};
    TextSpec spec;
    spec.area = &area;
    spec.font = m_font;
    spec.horizontalAlignment = TEXT_LEFT;
    spec.verticalAlignment = TEXT_BOTTOM;
    spec.x = 0.0f;
    spec.colour = m_textColor;
    // The command line sits at the bottom. History lines climb from 0.87 in steps of 0.09, which
    // puts the tenth line (age 9) at 0.06.
    spec.y = 0.99f;
    spec.size = 0.12f;
    TextRenderer::Text(m_commandLine, &spec);
    spec.colour = Scaled(m_textColor, kHistoryShade);
    spec.y = 0.87f;
    spec.size = 0.09f;
    for (std::size_t age = 0; age < kShownLines; ++age) {
        TextRenderer::Text(HistoryLine(age), &spec);
        spec.y -= 0.09f;
    }
}

// --- Component ------------------------------------------------------------------------------

void Console::WindowResized(int width, int height)
{
    m_windowWidth = static_cast<float>(width);
    m_windowHeight = static_cast<float>(height);
}

void Console::ComponentNotification(EngineComponent* component, int added)
{
    // Only an added RENDERER triggers a size read; removals and other components are ignored.
    if (added == 0 || component->ComponentType() != RENDERER) return;
    if (const auto* window = static_cast<const Window*>(EngineServices::GetComponent(WINDOW)))
        WindowResized(static_cast<int>(window->Width()), static_cast<int>(window->Height()));
}

ERROR_CODE Console::executeCommandTree(CommandTree* command)
{
    // Assignments, and commands with any other form of arguments, go to ConsoleComponent.
    if (!command->IsAssignment()) {
        const int count = command->ValueCount();
        if (count == 0 && Is(command, "ToggleConsole")) {
            Toggle();
            return ERROR_NONE;
        }
        if (count == 0 && Is(command, "Material")) {
            m_material->ExecuteCommandTrees(command->Children());
            return ERROR_NONE;
        }
        if (count == 1 && Is(command, "UseFont") && command->Value(0)->kind == VALUE_STRING)
            return useFont(command->Value(0)->text);
    }
    return ConsoleComponent::executeCommandTree(command);
}

ERROR_CODE Console::useFont(const char* name)
{
    TextRenderer* text = TextRenderer::Get();
    if (text == nullptr) return BaseError(ERROR_FAILED, "LoadFont ignored, no TextRenderer component");
    // A failed load leaves m_font negative and skips setting the bucket; the method returns
    // ERROR_NONE either way.
    m_font = text->LoadFont(name);
    if (m_font >= 0) text->SetFontBucket(m_font, RENDERBUCKET_OVERLAY);
    return ERROR_NONE;
}
