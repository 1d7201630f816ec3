/*
 * An application-wide event filter, owned by the guarded frame, swallows every plain arrow-key
 * press aimed at a widget whose window is that frame, so no control there acts on it.
 */
#include "ArrowKeyAccelerators.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool IsPlainArrowKey(const QKeyEvent& event)
{
    // The keypad flag is masked off, so arrows on the numeric keypad count as plain keys; Shift,
    // Ctrl or any other modifier lets the key through.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) return false;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

}  // namespace

ArrowKeyAccelerators::ArrowKeyAccelerators(QWidget* frameToGuard) : QObject(frameToGuard), frame(frameToGuard)
{
    qApp->installEventFilter(this);
}

bool ArrowKeyAccelerators::eventFilter(QObject* watched, QEvent* event)
{
    // Both the ShortcutOverride that precedes a key press and the key press itself are stopped for
    // these keys.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    // Only widgets whose top-level window is the frame are affected; dialogs are windows of their
    // own, so their arrow keys pass.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != frame) return false;
    return IsPlainArrowKey(*static_cast<QKeyEvent*>(event));
}
