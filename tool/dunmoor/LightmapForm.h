#pragma once

#include "EngineLibrary.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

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

    // Shows an engine error line to the user; by default a warning box. A test driver
    // replaces it to record the line instead.
    using ErrorReporter = std::function<void(QWidget* parent, const QString& line)>;
    static void SetErrorReporter(ErrorReporter reporter);

signals:
    // Every position the form gives the progress bar, in order.
    void progressPositionSent(int position);
    // Step 3 ran without an engine error; path is where the lightmap was written.
    void lightmapWritten(const QString& path);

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
    // Copies the engine's log to standard error and keeps the step's first error line.
    static void OnEngineLog(const char* text);
    // Tells the user about the first error line of the step, if any; true if there was one.
    bool ShowStepError();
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
    std::string stepError;  // the first "*** " line the engine logged during the current step
    bool initialUpdateDone = false;
    QTimer idleTimer;
};
