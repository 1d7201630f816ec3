/*
 * Drives the main frame from a line-based command script named by DUNMOOR_TEST_SCRIPT and writes
 * what it observes, one line each, to the file named by DUNMOOR_TEST_REPORT or to standard output.
 * Commands run one at a time from the event loop: RunNext takes the next line that is neither
 * blank nor a comment, Execute performs it and schedules RunNext again, so the events each command
 * causes are handled before the next one. The driver installs itself as the file chooser,
 * answering dialogs from queued answer and cancel commands, replaces the form's error reporter,
 * and records each progress position the form sends with the cursor shape.
 */
#include "TestDriver.h"

#include "DialogUnits.h"
#include "LightmapForm.h"
#include "MainFrame.h"
#include "RenderArea.h"
#include "X11Display.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace {

// Activation is polled every 10 ms for up to 500 attempts, about five seconds, before an error
// line is written.
constexpr int ACTIVATION_POLL_MS = 10;
constexpr int ACTIVATION_ATTEMPTS = 500;

// Quoting keeps texts with spaces as one field of a report line.
QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Only buttons, labels and spin boxes give a text here; any other widget reports the empty text.
QString WidgetText(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* spin = qobject_cast<const QSpinBox*>(widget)) return spin->text();
    return QString();
}

// Only the four arrow key names are known; any other name gives nullopt, which callers report as
// an error.
std::optional<Qt::Key> KeyNamed(const QString& name)
{
    if (name == QLatin1String("Up")) return Qt::Key_Up;
    if (name == QLatin1String("Down")) return Qt::Key_Down;
    if (name == QLatin1String("Left")) return Qt::Key_Left;
    if (name == QLatin1String("Right")) return Qt::Key_Right;
    return std::nullopt;
}

KeySym KeysymNamed(const QString& name)
{
    const std::optional<Qt::Key> key = KeyNamed(name);
    if (!key) return NoSymbol;
    switch (*key) {
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    // Only Key_Right can reach this case, since KeyNamed yields just the four arrows.
    default: return XK_Right;
    }
}

// One 8-bit channel of an X pixel, whatever the visual's mask.
unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) return 0;
    // Finds the mask's lowest set bit; the loop ends because a zero mask has already returned.
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) ++shift;
    const unsigned long maximum = mask >> shift;
    // Scales the field to 0-255 with rounding: for a red mask 0xF800 the shift is 11 and maximum
    // 31, so a field of 16 gives (16*255+15)/31 = 132.
    return static_cast<unsigned char>((((pixel & mask) >> shift) * 255UL + maximum / 2) / maximum);
}

}  // namespace

void TestDriver::StartIfRequested(MainFrame& frame)
{
    const QByteArray scriptPath = qgetenv("DUNMOOR_TEST_SCRIPT");
    // Without the variable the program runs normally and no driver is created.
    if (scriptPath.isEmpty()) return;
    QFile script(QFile::decodeName(scriptPath));
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "dunmoor: cannot read the test script '%s'\n", scriptPath.constData());
        return;
    }
    // Split on newlines only; a trailing carriage return is dropped later by trimmed in RunNext.
    const QStringList commands = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));

    std::FILE* reportFile = stdout;
    const QByteArray reportPath = qgetenv("DUNMOOR_TEST_REPORT");
    if (!reportPath.isEmpty()) {
        // Opened for appending, so several runs can share one report; if it cannot be opened, the
        // report goes to standard output.
        if (std::FILE* opened = std::fopen(reportPath.constData(), "a")) reportFile = opened;
    }
    // Parented to the frame through its constructor, so the frame deletes it.
    new TestDriver(frame, commands, reportFile);
}

TestDriver::TestDriver(MainFrame& frameToDrive, QStringList commandLines, std::FILE* reportFile)
    : QObject(&frameToDrive), frame(frameToDrive), commands(std::move(commandLines)), report(reportFile)
{
    // From here on, file dialogs are answered by ChooseExistingFile from the queued answers.
    FileChooser::Install(this);
    LightmapForm::SetErrorReporter([this](QWidget*, const QString& message) {
        // Newlines are escaped so each message stays on one report line.
        Write(QStringLiteral("message ") + Quoted(QString(message).replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
    });
    connect(frame.Form(), &LightmapForm::progressPositionSent, this, [this](int position) {
        const QCursor* cursor = QApplication::overrideCursor();
        // Records whether the wait cursor was overriding at the moment the bar was set, giving
        // lines such as "bar-set 40 wait".
        const bool waiting = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        Write(QStringLiteral("bar-set %1 %2").arg(position).arg(waiting ? "wait" : "normal"));
    });
    // A zero timer runs the first command once the event loop is running, after the frame has been
    // built.
    QTimer::singleShot(0, this, &TestDriver::RunNext);
}

TestDriver::~TestDriver()
{
    // Removes itself so no later dialog request reaches a destroyed driver.
    FileChooser::Install(nullptr);
    // Standard output stays open; only a report file this driver opened is closed.
    if (report != stdout) std::fclose(report);
}

void TestDriver::RunNext()
{
    // Runs at most one command per call and leaves scheduling the next to Execute; once the list
    // is empty nothing more is scheduled and the script is done.
    while (!commands.isEmpty()) {
        const QString line = commands.takeFirst().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // Splits at the first space only: "key blurLevel Up" gives "key" and "blurLevel Up".
        QStringList words{line.left(space < 0 ? line.size() : space)};
        if (space >= 0) words.append(line.mid(space + 1).trimmed());
        Execute(words);
        return;
    }
}

void TestDriver::ContinueAfter(int milliseconds) { QTimer::singleShot(milliseconds, this, &TestDriver::RunNext); }

void TestDriver::Execute(const QStringList& words)
{
    const QString& command = words.first();
    const QString argument = words.size() > 1 ? words.at(1) : QString();
    // Commands that finish at once fall through to ContinueAfter(0) below; answer and cancel only
    // queue a reply for a later file dialog. activate, deactivate, about and idle return early
    // because they schedule the next command themselves, and quit schedules none.
    if (command == QLatin1String("click")) Click(argument);
    else if (command == QLatin1String("answer")) dialogAnswers.push_back({false, argument});
    else if (command == QLatin1String("cancel")) dialogAnswers.push_back({true, QString()});
    else if (command == QLatin1String("step-spin")) StepSpin(argument.toInt());
    else if (command == QLatin1String("key")) PressKey(argument.section(QLatin1Char(' '), 0, 0), argument.section(QLatin1Char(' '), 1));
    else if (command == QLatin1String("shortcut")) TypeShortcut(argument);
    else if (command == QLatin1String("hold")) SendKey(argument, true);
    else if (command == QLatin1String("release")) SendKey(argument, false);
    else if (command == QLatin1String("capture")) Capture(argument);
    else if (command == QLatin1String("write"))
        WriteFile(argument.section(QLatin1Char(' '), 0, 0), argument.section(QLatin1Char(' '), 1));
    else if (command == QLatin1String("report")) Report(argument);
    else if (command == QLatin1String("activate")) return Activate();
    else if (command == QLatin1String("deactivate")) return Deactivate();
    else if (command == QLatin1String("about")) return ReportAbout();
    else if (command == QLatin1String("idle")) return ContinueAfter(argument.toInt());
    else if (command == QLatin1String("quit")) {
        // Exit closes the frame, which ends the run; no further command is scheduled.
        frame.ExitAction()->trigger();
        return;
    } else Write(QStringLiteral("error unknown command ") + command);
    ContinueAfter(0);
}

void TestDriver::Click(const QString& name)
{
    auto* button = frame.findChild<QAbstractButton*>(name);
    // Buttons are found by object name anywhere under the frame, the form's controls included.
    if (button == nullptr) return Write(QStringLiteral("error no button ") + name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestDriver::PressKey(const QString& name, const QString& keyName)
{
    auto* widget = frame.findChild<QWidget*>(name);
    const std::optional<Qt::Key> key = KeyNamed(keyName);
    if (widget == nullptr || !key) return Write(QStringLiteral("error cannot press ") + keyName + QStringLiteral(" on ") + name);
    // Focus is set first so the widget handles the key as the focused control.
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(widget, *key);
}

void TestDriver::TypeShortcut(const QString& keys)
{
    // PortableText parses names such as "Ctrl+Q"; text it cannot parse gives an empty sequence.
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    if (sequence.isEmpty()) return Write(QStringLiteral("error cannot type ") + keys);
    // Sent to the frame, so window shortcuts such as Exit's are matched.
    QTest::keySequence(&frame, sequence);
}

void TestDriver::SendKey(const QString& keyName, bool down)
{
    Display* display = X11Display::Current();
    const KeySym keysym = KeysymNamed(keyName);
    // A missing display, an unknown name or a keysym with no keycode all give 0, which is reported
    // as an error.
    const KeyCode code = display != nullptr && keysym != NoSymbol ? XKeysymToKeycode(display, keysym) : 0;
    if (code == 0) return Write(QStringLiteral("error cannot send ") + keyName);
    // Keys go to the focus window, or to the window under the pointer when that lies inside it.
    const RenderArea* area = frame.Form()->GetRenderArea();
    const QPoint middle = area->mapToGlobal(QPoint(area->width() / 2, area->height() / 2));
    // Screen -1 means the pointer's current screen; the pointer moves to the render area's centre
    // before the key event is faked.
    XTestFakeMotionEvent(display, -1, middle.x(), middle.y(), CurrentTime);
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    // XSync flushes the faked events and waits until the server has processed them.
    XSync(display, False);
}

void TestDriver::Capture(const QString& path)
{
    Display* display = X11Display::Current();
    const RenderArea* area = frame.Form()->GetRenderArea();
    if (display == nullptr) return Write(QStringLiteral("error no X display to capture"));
    const int width = area->width();
    const int height = area->height();
    // XSync makes the server finish this connection's pending requests before the window is read.
    XSync(display, False);
    XImage* image = XGetImage(display, static_cast<::Window>(area->winId()), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return Write(QStringLiteral("error cannot read the render area"));
    std::vector<unsigned char> pixels;
    // Three bytes per pixel, red, green and blue, row by row from the top, as a binary PPM stores
    // them.
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back(Channel(pixel, image->red_mask));
            pixels.push_back(Channel(pixel, image->green_mask));
            pixels.push_back(Channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    QFile file(path);
    // The binary PPM header with size and maximum channel value, e.g. "P6\n320 240\n255\n" for a
    // 320 by 240 area.
    const QByteArray header = QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
    // A failed open or any short write is reported as an error; only full success reports the
    // captured size.
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() ||
        file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<qint64>(pixels.size())) !=
            static_cast<qint64>(pixels.size()))
        return Write(QStringLiteral("error cannot write ") + path);
    Write(QStringLiteral("captured %1 %2").arg(width).arg(height));
}

void TestDriver::WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    // Writes the text with one newline, replacing whatever the file held.
    const QByteArray line = text.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(line) != line.size())
        Write(QStringLiteral("error cannot write ") + path);
}

// Goes through stepBy, as the spin box's arrows do, rather than setting the value directly.
void TestDriver::StepSpin(int steps) { frame.Form()->GetBlurLevel()->stepBy(steps); }

void TestDriver::Activate()
{
    // Closing the other window lets the frame take activation back.
    if (otherWindow != nullptr) otherWindow->close();
    frame.raise();
    frame.activateWindow();
    // Activation under X arrives asynchronously, so it is polled rather than assumed.
    WaitForActivation(true, ACTIVATION_ATTEMPTS);
}

void TestDriver::Deactivate()
{
    if (otherWindow == nullptr) {
        // A top-level window owned by the frame, created on the first deactivate and reused by
        // later ones.
        otherWindow = new QWidget(&frame, Qt::Window);
        otherWindow->setObjectName(QStringLiteral("otherWindow"));
        otherWindow->resize(100, 100);
    }
    otherWindow->show();
    otherWindow->raise();
    otherWindow->activateWindow();
    WaitForActivation(false, ACTIVATION_ATTEMPTS);
}

void TestDriver::WaitForActivation(bool wanted, int attemptsLeft)
{
    // Each attempt either resumes the script once the state matches or polls again after 10 ms;
    // when attempts run out an error line is written and the script still continues.
    if (frame.isActiveWindow() == wanted) return ContinueAfter(0);
    if (attemptsLeft == 0) {
        Write(QStringLiteral("error activation did not change"));
        return ContinueAfter(0);
    }
    QTimer::singleShot(ACTIVATION_POLL_MS, this, [this, wanted, attemptsLeft] { WaitForActivation(wanted, attemptsLeft - 1); });
}

void TestDriver::Report(const QString& what)
{
    LightmapForm* form = frame.Form();
    if (what == QLatin1String("spin")) {
        const QSpinBox* spin = form->GetBlurLevel();
        Write(QStringLiteral("spin %1 %2 %3").arg(spin->value()).arg(spin->minimum()).arg(spin->maximum()));
    } else if (what == QLatin1String("bar")) {
        const QProgressBar* bar = form->GetProgressBar();
        Write(QStringLiteral("bar %1 %2 %3").arg(bar->value()).arg(bar->minimum()).arg(bar->maximum()));
    } else if (what == QLatin1String("render-area")) {
        // The native window id, the same handle RenderArea gives the engine.
        Write(QStringLiteral("render-area %1").arg(form->GetRenderArea()->winId()));
    } else if (what == QLatin1String("form")) {
        ReportForm();
    } else if (what == QLatin1String("frame")) {
        ReportFrame();
    } else if (what == QLatin1String("status")) {
        ReportStatus();
    } else if (what == QLatin1String("cursor")) {
        const QCursor* cursor = QApplication::overrideCursor();
        // The override cursor's shape as a number, or -1 when no override is set.
        Write(QStringLiteral("cursor %1").arg(cursor != nullptr ? static_cast<int>(cursor->shape()) : -1));
    } else {
        Write(QStringLiteral("error unknown report ") + what);
    }
}

void TestDriver::ReportForm()
{
    LightmapForm* form = frame.Form();
    const DialogUnits units(form->font());
    Write(QStringLiteral("units %1 %2").arg(units.BaseX()).arg(units.BaseY()));
    Write(QStringLiteral("form %1 %2").arg(form->width()).arg(form->height()));
    QList<QWidget*> controls;
    // Only named direct children are listed, sorted by object name so the report's order does not
    // depend on creation order.
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().isEmpty()) controls.append(child);
    }
    std::sort(controls.begin(), controls.end(),
              [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); });
    for (const QWidget* control : controls) {
        const QRect g = control->geometry();
        // One line per control: name, class, quoted text, then x, y, width and height.
        Write(QStringLiteral("control %1 %2 %3 %4 %5 %6 %7")
                  .arg(control->objectName(), QLatin1String(control->metaObject()->className()), Quoted(WidgetText(control)))
                  .arg(g.x())
                  .arg(g.y())
                  .arg(g.width())
                  .arg(g.height()));
    }
}

void TestDriver::ReportFrame()
{
    Write(QStringLiteral("frame %1 %2 %3").arg(Quoted(frame.windowTitle())).arg(frame.width()).arg(frame.height()));
    // One line per menu: its title, then the text of each item.
    for (const QAction* menuAction : frame.menuBar()->actions()) {
        QString line = QStringLiteral("menu ") + Quoted(menuAction->text());
        if (const QMenu* menu = menuAction->menu()) {
            for (const QAction* item : menu->actions()) line += QLatin1Char(' ') + Quoted(item->text());
        }
        Write(line);
    }
    const auto* toolBar = frame.findChild<QToolBar*>(QStringLiteral("toolBar"));
    // A toolbar that cannot be found reports as hidden.
    Write(QStringLiteral("toolbar %1").arg(toolBar != nullptr && toolBar->isVisible() ? "shown" : "hidden"));
    Write(QStringLiteral("statusbar %1").arg(frame.statusBar()->isVisible() ? "shown" : "hidden"));
}

void TestDriver::ReportStatus()
{
    QString line = QStringLiteral("status");
    // The message pane and the three lock panes, in that order; a pane that cannot be found
    // reports as "missing".
    for (const char* name : {"paneMessage", "indicatorCaps", "indicatorNum", "indicatorScrl"}) {
        const auto* pane = frame.statusBar()->findChild<QLabel*>(QLatin1String(name));
        line += QLatin1Char(' ') + Quoted(pane != nullptr ? pane->text() : QStringLiteral("missing"));
    }
    Write(line);
}

void TestDriver::ReportAbout()
{
    // Queued before the trigger because exec blocks in a nested event loop; this timer fires
    // inside that loop while the dialog is modal, reports it and closes it.
    QTimer::singleShot(0, this, [this] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) return Write(QStringLiteral("error no about box"));
        QString line = QStringLiteral("about ") + Quoted(dialog->windowTitle());
        for (const char* name : {"aboutVersion", "aboutUsage"}) {
            const auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
            line += QLatin1Char(' ') + Quoted(label != nullptr ? label->text() : QStringLiteral("missing"));
        }
        const auto* icon = dialog->findChild<QLabel*>(QStringLiteral("aboutIcon"));
        // Reports "icon" only when the icon label exists and holds a non-null pixmap.
        line += icon != nullptr && !icon->pixmap().isNull() ? QStringLiteral(" icon") : QStringLiteral(" no-icon");
        Write(line);
        // Clicking OK, or closing the dialog, ends exec so the trigger below returns.
        if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("aboutOk"))) QTest::mouseClick(ok, Qt::LeftButton);
        else dialog->close();
    });
    // Returns only after the timer above has closed the dialog.
    frame.AboutAction()->trigger();
    ContinueAfter(0);
}

std::optional<QString> TestDriver::ChooseExistingFile(QWidget*, const QString& title, const QString& filterName,
                                                      const QString& pattern, const QString& startDirectory)
{
    // Every dialog request is logged with title, filter name, pattern and start directory before
    // it is answered.
    Write(QStringLiteral("dialog %1 %2 %3 %4").arg(Quoted(title), Quoted(filterName), Quoted(pattern), Quoted(startDirectory)));
    // With no queued answer the dialog counts as cancelled, after an error line.
    if (dialogAnswers.empty()) {
        Write(QStringLiteral("error unanswered dialog"));
        return std::nullopt;
    }
    const DialogAnswer answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    // Answers are used in the order the script queued them.
    if (answer.cancelled) return std::nullopt;
    return answer.path;
}

void TestDriver::Write(const QString& line)
{
    std::fputs(line.toUtf8().constData(), report);
    std::fputc('\n', report);
    // Flushed after each line so the report holds everything written even if the program stops
    // abruptly.
    std::fflush(report);
}
