/*
 * Builds the main window around the lightmap form: a scroll area holding the form, File, View and
 * Help menus, a toolbar, and a status bar whose message pane follows the form's statusChanged
 * signal and whose right side holds the lock indicators. The constructor creates the form first
 * and the actions before the menus and toolbar that add them; the toolbar object is made in
 * CreateMenus so that its toggle action can join the View menu before CreateToolBar fills and
 * docks it. Window activation changes are passed on to the form, and an accepted close releases
 * the form's engine.
 */
#include "MainFrame.h"

#include "AboutDialog.h"
#include "ArrowKeyAccelerators.h"
#include "LightmapForm.h"
#include "LockIndicators.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <utility>

namespace {

constexpr int INITIAL_WIDTH = 667;
constexpr int INITIAL_HEIGHT = 498;

}  // namespace

MainFrame::MainFrame(std::string engineLibraryPath, std::string contentDirectory)
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("Dunmoor"));

    // Created without a parent; setWidget below reparents it into the scroll area, which then owns
    // it.
    form = new LightmapForm(nullptr, std::move(engineLibraryPath), std::move(contentDirectory));
    auto* view = new QScrollArea(this);
    view->setObjectName(QStringLiteral("formView"));
    view->setWidget(form);
    // Not resizable: the form keeps its own size, and the scroll area shows scroll bars when the
    // window is smaller than it.
    view->setWidgetResizable(false);
    setCentralWidget(view);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    new ArrowKeyAccelerators(this);

    resize(INITIAL_WIDTH, INITIAL_HEIGHT);
}

void MainFrame::CreateActions()
{
    exitAction = new QAction(QStringLiteral("E&xit"), this);
    exitAction->setObjectName(QStringLiteral("actionExit"));
    exitAction->setStatusTip(QStringLiteral("Quit the application; prompts to save documents"));
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Exit goes through close(), so closeEvent still runs and the engine is released before the
    // native windows go.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    aboutAction = new QAction(style()->standardIcon(QStyle::SP_MessageBoxQuestion), QStringLiteral("&About Dunmoor..."), this);
    aboutAction->setObjectName(QStringLiteral("actionAbout"));
    aboutAction->setStatusTip(QStringLiteral("Display program information, version number and copyright"));
    aboutAction->setToolTip(QStringLiteral("About"));
    connect(aboutAction, &QAction::triggered, this, &MainFrame::ShowAbout);
}

void MainFrame::CreateMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("menuFile"));
    fileMenu->addAction(exitAction);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("menuView"));
    toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    QAction* toolBarAction = toolBar->toggleViewAction();
    toolBarAction->setObjectName(QStringLiteral("actionToolbar"));
    toolBarAction->setText(QStringLiteral("&Toolbar"));
    toolBarAction->setStatusTip(QStringLiteral("Show or hide the toolbar"));
    viewMenu->addAction(toolBarAction);

    statusBarAction = new QAction(QStringLiteral("&Status Bar"), this);
    statusBarAction->setObjectName(QStringLiteral("actionStatusBar"));
    statusBarAction->setStatusTip(QStringLiteral("Show or hide the status bar"));
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(true);
    // The action starts checked because the status bar starts shown; toggling only changes the
    // bar's visibility.
    connect(statusBarAction, &QAction::toggled, this, [this](bool visible) { statusBar()->setVisible(visible); });
    viewMenu->addAction(statusBarAction);

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("menuHelp"));
    helpMenu->addAction(aboutAction);
}

void MainFrame::CreateToolBar()
{
    toolBar->setMovable(true);
    toolBar->addAction(aboutAction);
    addToolBar(Qt::TopToolBarArea, toolBar);
}

void MainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    auto* idleMessage = new QLabel(QStringLiteral("Ready"), bar);
    idleMessage->setObjectName(QStringLiteral("paneMessage"));
    bar->addWidget(idleMessage, 1);
    // Every text the form emits replaces the "Ready" shown at start.
    connect(form, &LightmapForm::statusChanged, idleMessage, &QLabel::setText);
    new LockIndicators(bar);
}

void MainFrame::ShowAbout()
{
    // exec blocks in its own event loop until the dialog closes; the dialog is destroyed when this
    // method returns.
    AboutDialog about(this);
    about.exec();
}

// Closing a window destroys its native windows, the render area's among them, so the engine
// goes first.
void MainFrame::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A refused close leaves the engine running; only an accepted one releases it.
    if (event->isAccepted()) form->ReleaseEngine();
}

bool MainFrame::event(QEvent* event)
{
    // The base class handles the event first; forwarding activation afterwards never changes
    // whether the event counts as handled.
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) form->ViewActivated(true);
    else if (event->type() == QEvent::WindowDeactivate) form->ViewActivated(false);
    return handled;
}
