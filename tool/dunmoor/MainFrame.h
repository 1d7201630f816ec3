/*
 * Declares the frame window, which creates and keeps the lightmap form and hands it and its Exit
 * and About actions to callers such as the test driver, and overrides event and closeEvent to
 * forward activation and release the engine.
 */
#pragma once

#include <QMainWindow>

#include <string>

class LightmapForm;
class QAction;
class QToolBar;

// The frame window: menus, toolbar and status bar around the lightmapper's form.
class MainFrame final : public QMainWindow {
    Q_OBJECT

public:
    MainFrame(std::string engineLibraryPath, std::string contentDirectory);

    LightmapForm* Form() const { return form; }
    QAction* ExitAction() const { return exitAction; }
    QAction* AboutAction() const { return aboutAction; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void ShowAbout();

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();

    // Set in the constructor before anything else uses it; the scroll area owns the widget.
    LightmapForm* form = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* exitAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* statusBarAction = nullptr;
};
