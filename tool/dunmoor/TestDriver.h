#pragma once

#include "FileChooser.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <optional>

class MainFrame;
class QWidget;

// Drives the program as a user would, for the program's own tests. When the environment
// variable DUNMOOR_TEST_SCRIPT names a file, its commands run one after another through
// Qt's event system once the frame is up: clicks and key presses on the real controls,
// answers for the file dialogs in place of the dialogs, and reports of what the form
// shows, written to the file named by DUNMOOR_TEST_REPORT (standard output without it).
// It can do nothing a user at the keyboard could not; without the variable it is not
// created at all.
//
//   click NAME             mouse click on the button of that object name
//   answer PATH | cancel   the answer for the next file dialog
//   step-spin N            the blur level's arrows, N steps (negative: down)
//   key NAME KEY           a key press (Up, Down, Left, Right) on that widget
//   shortcut KEYS          a key sequence ("Ctrl+Q") typed into the frame
//   hold KEY | release KEY an arrow key pressed down, or let go, on the X server's own
//                          keyboard (XTest), with the pointer over the render area, so
//                          the engine's input sees it as it would a user's
//   capture PATH           the render area's pixels as the X server shows them, saved
//                          as a binary PPM (P6) picture
//   activate | deactivate  give the frame, or another window, the activation
//   idle MS                let the program run for a while
//   write PATH TEXT        save the one line TEXT as the file PATH, as an editor would
//   report WHAT            spin, bar, render-area, form, frame, status, cursor
//   about                  open Help > About, report it and close it with OK
//   quit                   File > Exit
//
// Error boxes are not shown but reported: message "TEXT", line breaks written as \n.
class TestDriver final : public QObject, public FileChooser {
    Q_OBJECT

public:
    static void StartIfRequested(MainFrame& frame);
    ~TestDriver() override;

    std::optional<QString> ChooseExistingFile(QWidget* parent, const QString& title, const QString& filterName,
                                              const QString& pattern, const QString& startDirectory) override;

private:
    TestDriver(MainFrame& frame, QStringList commands, std::FILE* reportFile);

    void RunNext();
    void ContinueAfter(int milliseconds);
    void Execute(const QStringList& words);
    void Click(const QString& name);
    void PressKey(const QString& name, const QString& keyName);
    void TypeShortcut(const QString& keys);
    void StepSpin(int steps);
    void SendKey(const QString& keyName, bool down);
    void Capture(const QString& path);
    void WriteFile(const QString& path, const QString& text);
    void Activate();
    void Deactivate();
    void WaitForActivation(bool wanted, int attemptsLeft);
    void Report(const QString& what);
    void ReportForm();
    void ReportFrame();
    void ReportStatus();
    void ReportAbout();
    void Write(const QString& line);

    MainFrame& frame;
    QStringList commands;
    std::FILE* report;
    struct DialogAnswer {
        bool cancelled = false;
        QString path;
    };
    std::deque<DialogAnswer> dialogAnswers;
    QPointer<QWidget> otherWindow;
};
