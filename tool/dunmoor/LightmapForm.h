#pragma once

#include "EngineLibrary.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class BlurLevelSpinBox;
class DialogUnits;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class RenderArea;

// The program's only view: the three steps down the left, the blur level and the progress
// bar, and on the right the area the engine renders the terrain into. All the work is done
// by the engine, which the form loads when it is first shown and drives through the Engine
// interface; without an engine the form stays usable and makes no engine calls.
class LightmapForm final : public QWidget {
    Q_OBJECT

public:
    // engineLibraryPath overrides where the engine library is loaded from (empty: the usual
    // places); contentDirectory is where the program's scripts are.
    LightmapForm(QWidget* parent, std::string engineLibraryPath, std::string contentDirectory);
    ~LightmapForm() override;
    LightmapForm(const LightmapForm&) = delete;
    LightmapForm& operator=(const LightmapForm&) = delete;

    // The frame window was activated or deactivated.
    void ViewActivated(bool active);
    // Stops the frame loop and unloads the engine library, which destroys the engine. Must
    // happen while the render area's native window still exists: the engine draws into it
    // until it is destroyed. Safe to call more than once.
    void ReleaseEngine();

    bool HasEngine() const { return engine != nullptr; }
    RenderArea* GetRenderArea() const { return renderArea; }
    QProgressBar* GetProgressBar() const { return progressBar; }
    QSpinBox* GetBlurLevel() const;

    // Shows an error message to the user; by default a warning box. A test driver
    // replaces it to record the message instead.
    using ErrorReporter = std::function<void(QWidget* parent, const QString& line)>;
    static void SetErrorReporter(ErrorReporter reporter);

signals:
    // Every position the form gives the progress bar, in order.
    void progressPositionSent(int position);
    // What the status bar says after a step: "Ready", what failed, or where step 3
    // wrote the lightmap.
    void statusChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void OpenHeightmapFile();
    void LoadEnvironmentScript();
    void GenerateLightmap();
    void Idle();

private:
    void CreateControls(const DialogUnits& units);
    QPushButton* AddButton(const DialogUnits& units, int id, const char* text, const QRect& dialogRect);
    QLabel* AddLabel(const DialogUnits& units, const char* name, const char* text, const QRect& dialogRect);

    void InitialUpdate();
    void LoadEngine();
    std::optional<std::string> AskForExistingFile(const char* title, const char* filterName, const char* pattern);

    static void OnEngineProgress(float fraction);
    // Copies the engine's log to standard error and keeps the error lines of the script
    // that is running.
    static void OnEngineLog(const char* text);
    // Refuses, with a message, paths the scripts would receive cut; true when all fit.
    using NamedPath = std::pair<const char*, std::string>;  // what it is, the path
    bool FitsScripts(const std::vector<NamedPath>& paths, const std::string& failure);
    // Marks a script the engine may have cached so that running it reads the file again.
    void MarkScriptChanged(const std::string& script);
    // Runs one script of a step; failure says what its errors mean, naming the file.
    void RunStepScript(const char* script, const std::string& failure);
    // Tells the user what failed in the step, if anything, and sets the status bar: the
    // first failure, or success. True if something failed.
    bool FinishStep(const QString& success);
    void ReportFailure(const QString& message, const QString& status);
    void ReportProgress(float fraction);
    void SendProgressPosition(int position);

    const std::string engineLibraryPath;
    const std::string contentDirectory;
    EngineLibrary library;
    Engine* engine = nullptr;

    RenderArea* renderArea = nullptr;
    QProgressBar* progressBar = nullptr;
    BlurLevelSpinBox* blurLevel = nullptr;

    std::string heightmapPath;
    std::string lightmapPath;
    int lastProgressPosition = 0;
    bool collectingErrors = false;           // while a step's script runs
    std::vector<std::string> scriptErrors;  // the "*** " lines of the running script
    // What failed in the current step, each with the engine's lines; and the first
    // failure's summary for the status bar.
    std::vector<std::string> stepFailures;
    std::string firstFailure;
    bool initialUpdateDone = false;
    QTimer idleTimer;
};
