/*
 * Implements the three-step lightmap form. It lays out its controls in dialog units, loads the
 * engine on first show onto the render area and ticks it from a zero-interval timer. Each button
 * puts paths or the blur level into host variables and runs scripts through RunStepScript, which
 * collects the "*** " lines that OnEngineLog routes back through the file-level progressForm
 * pointer. FinishStep then emits the success status or joins the collected failures into one
 * report for errorReporter. Engine progress reaches the bar through the same pointer, which
 * ReleaseEngine clears.
 */
#include "LightmapForm.h"

#include "BlurLevelSpinBox.h"
#include "DialogUnits.h"
#include "FileChooser.h"
#include "LightmapPath.h"
#include "RenderArea.h"
#include "X11Display.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The form's template: "MS Shell Dlg" 8 point, 438 x 262 dialog units.
constexpr int FORM_WIDTH = 438;
constexpr int FORM_HEIGHT = 262;
constexpr int FONT_POINT_SIZE = 8;

// Control ids become object names "control<id>" through ControlName, so each control can be found
// by name.
constexpr int ID_RENDER_AREA = 1008;
constexpr int ID_OPEN_HEIGHTMAP = 1000;
constexpr int ID_LOAD_ENVIRONMENT = 1001;
constexpr int ID_GENERATE_LIGHTMAP = 1002;
constexpr int ID_PROGRESS = 1003;
constexpr int ID_BLUR_EDIT = 1013;
constexpr int ID_BLUR_UPDOWN = 1014;

constexpr int PROGRESS_MINIMUM = 0;
// The bar runs 0 to 99, so a reported 100 percent is clamped to 99.
constexpr int PROGRESS_MAXIMUM = 99;
constexpr int BLUR_MINIMUM = 0;
constexpr int BLUR_MAXIMUM = 20;
constexpr int BLUR_INITIAL = 5;

// Host variables the scripts read as ARG(0), ARG(1) and ARG(2).
constexpr int VARIABLE_HEIGHTMAP = 0;
constexpr int VARIABLE_LIGHTMAP = 1;
constexpr int VARIABLE_BLUR_LEVEL = 2;
// The host variable a script to be read afresh is named in (ARG(3) below).
constexpr int VARIABLE_CHANGED_SCRIPT = 3;

// While a dialog or a menu is open the engine is not ticked; the form looks again this often.
constexpr int BLOCKED_IDLE_INTERVAL_MS = 50;

const char START_SCRIPT[] = "Dunmoor.vek";
const char TERRAIN_SCRIPT[] = "AddTerrainNoLightmap.vek";
const char LIGHTMAP_SCRIPT[] = "GenerateLightmap.vek";
const char LIT_TERRAIN_SCRIPT[] = "AddTerrainWithLightmap.vek";
// The engine keeps every script it has read; one flagged dirty is read again when it is
// next run, so an edited environment script takes effect.
const char MARK_CHANGED_SCRIPT[] = "Engine() { MakeResourceDirty(ARG(3)); }";

// A failure shows at most this many of the engine's error lines.
constexpr std::size_t MAX_ERROR_LINES = 8;

// Printed to standard error when the library cannot be loaded; the form then keeps its controls
// but has no engine.
const char ENGINE_FAILURE_MESSAGE[] = "\n\n*** ERROR: Could not initialize engine! ***\n\n";

// The form that receives the engine's progress reports; the engine takes a plain function.
LightmapForm* progressForm = nullptr;

void ShowWarningBox(QWidget* parent, const QString& line) { QMessageBox::warning(parent, QStringLiteral("Dunmoor"), line); }

// File-level, so it is shared by every form; SetErrorReporter replaces it.
LightmapForm::ErrorReporter errorReporter = ShowWarningBox;

QString FromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// The engine's line without its line break and trailing blanks.
std::string Trimmed(const char* text)
{
    std::string line(text);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0) line.pop_back();
    return line;
}

QString ControlName(int id) { return QStringLiteral("control%1").arg(id); }

QFont DialogFont()
{
    QFont font;
    // The families are tried in order, and the first one installed is used.
    font.setFamilies({QStringLiteral("MS Shell Dlg"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(FONT_POINT_SIZE);
    return font;
}

// The whole percent a progress fraction stands for, truncated toward zero.
std::optional<int> PercentOf(float fraction)
{
    // Example: 0.456 gives 45.6, truncated to 45. NaN gives nothing, so that report is dropped,
    // and values out of int range saturate instead of converting out of range.
    const float percent = fraction * 100;
    if (std::isnan(percent)) return std::nullopt;
    if (percent >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (percent <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(percent);
}

}  // namespace

LightmapForm::LightmapForm(QWidget* parent, std::string engineLibraryPathToUse, std::string contentDirectoryToUse)
    : QWidget(parent),
      engineLibraryPath(std::move(engineLibraryPathToUse)),
      contentDirectory(std::move(contentDirectoryToUse))
{
    setObjectName(QStringLiteral("lightmapForm"));
    setFont(DialogFont());
    const DialogUnits units(font());
    // Example: with baseX 6 and baseY 13 the form is 438 * 6 / 4 = 657 by 262 * 13 / 8 = 425.75,
    // rounded to 426 pixels.
    setFixedSize(units.ToPixels(0, 0, FORM_WIDTH, FORM_HEIGHT).size());
    CreateControls(units);

    // A zero interval makes the timer fire whenever the event loop has no other events, so the
    // engine ticks as often as it can.
    idleTimer.setInterval(0);
    connect(&idleTimer, &QTimer::timeout, this, &LightmapForm::Idle);
}

LightmapForm::~LightmapForm() { ReleaseEngine(); }

void LightmapForm::ReleaseEngine()
{
    idleTimer.stop();
    // The shared pointer is cleared only if it names this form, so engine callbacks that arrive
    // later reach no freed form.
    if (progressForm == this) progressForm = nullptr;
    // The pointer is cleared before the unload, because unloading the library destroys the engine.
    engine = nullptr;
    library.Unload();
}

QSpinBox* LightmapForm::GetBlurLevel() const { return blurLevel; }

void LightmapForm::CreateControls(const DialogUnits& units)
{
    renderArea = new RenderArea(this);
    renderArea->setObjectName(ControlName(ID_RENDER_AREA));
    renderArea->setGeometry(units.ToPixels(140, 13, 291, 242));

    auto* openHeightmap = AddButton(units, ID_OPEN_HEIGHTMAP, "1. Open heightmap file...", QRect(16, 14, 103, 15));
    auto* loadEnvironment = AddButton(units, ID_LOAD_ENVIRONMENT, "2. Load environment script...", QRect(16, 37, 103, 14));
    auto* generateLightmap = AddButton(units, ID_GENERATE_LIGHTMAP, "3. Generate lightmap...", QRect(16, 60, 102, 14));
    connect(openHeightmap, &QPushButton::clicked, this, &LightmapForm::OpenHeightmapFile);
    connect(loadEnvironment, &QPushButton::clicked, this, &LightmapForm::LoadEnvironmentScript);
    connect(generateLightmap, &QPushButton::clicked, this, &LightmapForm::GenerateLightmap);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(ControlName(ID_PROGRESS));
    progressBar->setGeometry(units.ToPixels(7, 241, 123, 14));
    progressBar->setTextVisible(false);
    progressBar->setValue(PROGRESS_MINIMUM);

    AddLabel(units, "labelProgress", "Progress:", QRect(8, 230, 38, 8));
    AddLabel(units, "labelBlurLevel", "Blur level:", QRect(16, 83, 32, 8));
    AddLabel(units, "labelNavigate", "Use the arrow keys to navigate the terrain:", QRect(140, 2, 140, 8));

    // The up-down (15, 93, 11 x 14) and its read-only buddy edit (26, 93, 15 x 14) are one
    // spin box covering both.
    blurLevel = new BlurLevelSpinBox(this, ControlName(ID_BLUR_EDIT));
    blurLevel->setObjectName(ControlName(ID_BLUR_UPDOWN));
    blurLevel->setGeometry(units.ToPixels(15, 93, 26, 14));
}

QPushButton* LightmapForm::AddButton(const DialogUnits& units, int id, const char* text, const QRect& dialogRect)
{
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setObjectName(ControlName(id));
    button->setGeometry(units.ToPixels(dialogRect.x(), dialogRect.y(), dialogRect.width(), dialogRect.height()));
    // With auto-default off, none of the buttons becomes the default that Enter would press.
    button->setAutoDefault(false);
    return button;
}

QLabel* LightmapForm::AddLabel(const DialogUnits& units, const char* name, const char* text, const QRect& dialogRect)
{
    auto* label = new QLabel(QString::fromLatin1(text), this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(units.ToPixels(dialogRect.x(), dialogRect.y(), dialogRect.width(), dialogRect.height()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void LightmapForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs once, and only for a show event Qt itself sends, not a spontaneous one from the window
    // system.
    if (initialUpdateDone || event->spontaneous()) return;
    initialUpdateDone = true;
    InitialUpdate();
}

void LightmapForm::InitialUpdate()
{
    heightmapPath.clear();
    lightmapPath.clear();
    // The render area's native handle becomes the engine's WINDOW below.
    void* renderHandle = renderArea != nullptr ? renderArea->NativeHandle() : nullptr;

    LoadEngine();

    // The ranges are set even when no engine loaded, so the controls behave the same either way.
    progressBar->setRange(PROGRESS_MINIMUM, PROGRESS_MAXIMUM);
    if (engine != nullptr) {
        // The shared pointer is set before the callbacks are attached, so the first report already
        // finds the form.
        progressForm = this;
        engine->SetProgressCallback(&LightmapForm::OnEngineProgress);
        engine->SetLogCallback(&LightmapForm::OnEngineLog);
    }

    blurLevel->setRange(BLUR_MINIMUM, BLUR_MAXIMUM);
    blurLevel->setValue(BLUR_INITIAL);

    // Without an engine the form stops here: nothing draws and the timer never starts.
    if (engine == nullptr) return;
    renderArea->SetEngineDrawing(true);
    engine->CreateComponent(WINDOW, renderHandle);
    engine->SetContentDirectory(contentDirectory.c_str());
    engine->RunScript(START_SCRIPT);
    // Ticking starts only after the start script has run.
    idleTimer.start();
}

void LightmapForm::LoadEngine()
{
    if (!library.Load(engineLibraryPath)) {
        std::fprintf(stderr, "dunmoor: %s\n", library.FailureReason().c_str());
        std::fputs(ENGINE_FAILURE_MESSAGE, stderr);
        std::fflush(stderr);
        return;
    }
    engine = library.GetEngine();
    // The hook is optional: when the library exports it, the engine's file prompts go through
    // FileChooser::EnginePrompt and so through the installed chooser.
    if (SetFilePromptFunction installPrompt = library.FilePromptInstaller()) installPrompt(&FileChooser::EnginePrompt);
}

void LightmapForm::ViewActivated(bool active)
{
    if (engine != nullptr) engine->Activate(active ? 1 : 0);
}

std::optional<std::string> LightmapForm::AskForExistingFile(const char* title, const char* filterName,
                                                            const char* pattern)
{
    const std::optional<QString> chosen =
        FileChooser::Current().ChooseExistingFile(this, QString::fromLatin1(title), QString::fromLatin1(filterName),
                                                  QString::fromLatin1(pattern), QString());
    if (!chosen) return std::nullopt;
    const QByteArray path = QFile::encodeName(*chosen);
    // The length is measured in encoded bytes. A path too long is reported on standard error and
    // treated as a cancel.
    if (static_cast<std::size_t>(path.size()) > MAX_FORM_PATH_LENGTH) {
        std::fprintf(stderr, "dunmoor: '%s' is longer than %zu characters\n", path.constData(), MAX_FORM_PATH_LENGTH);
        return std::nullopt;
    }
    return path.toStdString();
}

void LightmapForm::OpenHeightmapFile()
{
    const std::optional<std::string> chosen =
        AskForExistingFile("Open Heightmap File", "24 bit color bitmap (.bmp)", "*.bmp");
    if (!chosen) return;
    // Both the heightmap and the derived lightmap path are checked before either is stored, so a
    // rejected choice keeps the earlier paths.
    const std::string lightmap = LightmapPathFor(*chosen);
    const std::string failure = "Could not open the heightmap '" + *chosen + "'";
    if (!FitsScripts({{"heightmap", *chosen}, {"lightmap", lightmap}}, failure)) return;
    heightmapPath = *chosen;
    lightmapPath = lightmap;
    // The paths are stored even without an engine; the scripts run only with one.
    if (engine == nullptr) return;
    engine->SetVariableString(VARIABLE_HEIGHTMAP, heightmapPath.c_str());
    engine->SetVariableString(VARIABLE_LIGHTMAP, lightmapPath.c_str());
    RunStepScript(TERRAIN_SCRIPT, failure);
    FinishStep(QStringLiteral("Ready"));
}

void LightmapForm::LoadEnvironmentScript()
{
    const std::optional<std::string> chosen = AskForExistingFile("Open Vek Script", "Vek Script (.vek)", "*.vek");
    if (!chosen || engine == nullptr) return;
    const std::string failure = "Could not run the environment script '" + *chosen + "'";
    if (!FitsScripts({{"script", *chosen}}, failure)) return;
    // The chosen script is marked changed before it runs, so an edited file is read again.
    MarkScriptChanged(*chosen);
    RunStepScript(chosen->c_str(), failure);
    // The heightmap variable is set again and the terrain script rerun, so the terrain is rebuilt
    // after the new environment.
    engine->SetVariableString(VARIABLE_HEIGHTMAP, heightmapPath.c_str());
    // Before any heightmap is opened the terrain script still runs, on the empty path; that
    // it finds no picture there is no news to the user.
    if (heightmapPath.empty()) engine->RunScript(TERRAIN_SCRIPT);
    else RunStepScript(TERRAIN_SCRIPT, "Could not open the heightmap '" + heightmapPath + "'");
    FinishStep(QStringLiteral("Ready"));
}

void LightmapForm::GenerateLightmap()
{
    // Nothing happens until a heightmap has been opened, since both paths are set together.
    if (heightmapPath.empty() || lightmapPath.empty()) return;
    if (engine != nullptr) {
        engine->SetVariableString(VARIABLE_HEIGHTMAP, heightmapPath.c_str());
        engine->SetVariableString(VARIABLE_LIGHTMAP, lightmapPath.c_str());
        engine->SetVariableInt(VARIABLE_BLUR_LEVEL, blurLevel->value());
    }

    // The wait cursor is set and the X connection flushed before the long script, during which the
    // event loop does not run.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    X11Display::Flush();
    if (engine != nullptr) {
        RunStepScript(LIGHTMAP_SCRIPT,
                      "Could not make the lightmap '" + lightmapPath + "' of the heightmap '" + heightmapPath + "'");
        // The lit-terrain script runs even when the lightmap script failed; failures from both go
        // into one report.
        RunStepScript(LIT_TERRAIN_SCRIPT,
                      "Could not show the heightmap '" + heightmapPath + "' with its lightmap '" + lightmapPath + "'");
    }
    // The bar is set back to 0 once both scripts have run.
    SendProgressPosition(PROGRESS_MINIMUM);
    QApplication::restoreOverrideCursor();
    if (engine != nullptr) FinishStep(QStringLiteral("Lightmap written to %1").arg(FromPath(lightmapPath)));
}

bool LightmapForm::FitsScripts(const std::vector<NamedPath>& paths, const std::string& failure)
{
    for (const auto& [what, path] : paths) {
        if (const std::optional<std::string> tooLong = TooLongForScripts(what, path)) {
            // The message carries the reason; the status carries only the failure line.
            ReportFailure(QString::fromLocal8Bit(failure + ": " + *tooLong), QString::fromLocal8Bit(failure));
            return false;
        }
    }
    return true;
}

void LightmapForm::MarkScriptChanged(const std::string& script)
{
    engine->SetVariableString(VARIABLE_CHANGED_SCRIPT, script.c_str());
    engine->ExecuteScript(MARK_CHANGED_SCRIPT);
}

void LightmapForm::RunStepScript(const char* script, const std::string& failure)
{
    // Collection is on only for the length of this script, so log lines from ticks are not
    // gathered.
    scriptErrors.clear();
    collectingErrors = true;
    engine->RunScript(script);
    collectingErrors = false;
    if (scriptErrors.empty()) return;
    std::string message = failure + ":";
    // OnEngineLog keeps at most 9 lines, so 8 are shown, and a ninth only adds "(and more)".
    for (std::size_t line = 0; line < scriptErrors.size() && line < MAX_ERROR_LINES; ++line)
        message += "\n" + scriptErrors[line];
    if (scriptErrors.size() > MAX_ERROR_LINES) message += "\n(and more)";
    scriptErrors.clear();
    stepFailures.push_back(message);
    // The status line names the first failing step of the report.
    if (firstFailure.empty()) firstFailure = failure;
}

// Returns true when failures were reported, false after a success.
bool LightmapForm::FinishStep(const QString& success)
{
    if (stepFailures.empty()) {
        emit statusChanged(success);
        return false;
    }
    std::string message;
    // Each failure is separated from the next by a blank line.
    for (const std::string& failure : stepFailures) message += (message.empty() ? "" : "\n\n") + failure;
    const std::string status = firstFailure;
    stepFailures.clear();
    firstFailure.clear();
    ReportFailure(QString::fromLocal8Bit(message), QString::fromLocal8Bit(status));
    return true;
}

void LightmapForm::ReportFailure(const QString& message, const QString& status)
{
    emit statusChanged(status);
    errorReporter(this, message);
}

void LightmapForm::SetErrorReporter(ErrorReporter reporter)
{
    // An empty reporter restores the warning box.
    errorReporter = reporter ? std::move(reporter) : ErrorReporter(ShowWarningBox);
}

void LightmapForm::OnEngineLog(const char* text)
{
    if (text == nullptr) return;
    // Every log line is echoed to standard error, whether or not it is collected.
    std::fputs(text, stderr);
    if (progressForm == nullptr || !progressForm->collectingErrors || std::strncmp(text, "*** ", 4) != 0) return;
    // One more than are shown, to tell that some were left out.
    if (progressForm->scriptErrors.size() <= MAX_ERROR_LINES) progressForm->scriptErrors.push_back(Trimmed(text));
}

void LightmapForm::Idle()
{
    if (engine == nullptr) return;
    // While a modal dialog or a popup is open the engine is not ticked, and the timer slows to 50
    // ms until they close.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
        idleTimer.setInterval(BLOCKED_IDLE_INTERVAL_MS);
        return;
    }
    idleTimer.setInterval(0);
    engine->Tick();
}

void LightmapForm::OnEngineProgress(float fraction)
{
    if (progressForm != nullptr) progressForm->ReportProgress(fraction);
}

void LightmapForm::ReportProgress(float fraction)
{
    const std::optional<int> position = PercentOf(fraction);
    // A repeated percent is dropped, so the bar changes at most once per whole percent.
    if (!position || *position == lastProgressPosition) return;
    SendProgressPosition(*position);
    lastProgressPosition = *position;
}

void LightmapForm::SendProgressPosition(int position)
{
    // The bar gets the value clamped to its range, while the signal carries the position
    // unclamped.
    progressBar->setValue(std::clamp(position, progressBar->minimum(), progressBar->maximum()));
    // The flush matters because this runs from inside the engine's script run, while the event
    // loop is not processing events.
    X11Display::Flush();
    emit progressPositionSent(position);
}
