/*
 * Adds the status bar's three lock panes and keeps them current by polling the X keyboard's named
 * indicators on a timer. The constructor creates one label per pane, starts the 250 ms timer and
 * refreshes once, so the panes are right before the first tick. Each Refresh asks the current
 * display about every pane and changes a label only when its text differs.
 */
#include "LockIndicators.h"

#include "X11Display.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

constexpr int REFRESH_INTERVAL_MS = 250;

bool IndicatorIsOn(Display* display, const char* indicatorName)
{
    if (display == nullptr) return false;
    // With only_if_exists set to True, a name the server does not know gives None (0), which reads
    // as off instead of creating the atom.
    const Atom indicator = XInternAtom(display, indicatorName, True);
    if (indicator == 0) return false;
    int on = 0;
    // A failed query also reads as off, so a pane stays empty rather than showing a stale state.
    if (!XkbGetNamedIndicator(display, indicator, nullptr, &on, nullptr, nullptr)) return false;
    return on != 0;
}

}  // namespace

LockIndicators::LockIndicators(QStatusBar* statusBar)
    : QObject(statusBar),
      panes{{AddPane(statusBar, "CAP", "indicatorCaps"), "CAP", "Caps Lock"},
            {AddPane(statusBar, "NUM", "indicatorNum"), "NUM", "Num Lock"},
            {AddPane(statusBar, "SCRL", "indicatorScrl"), "SCRL", "Scroll Lock"}}
{
    connect(&refreshTimer, &QTimer::timeout, this, &LockIndicators::Refresh);
    refreshTimer.start(REFRESH_INTERVAL_MS);
    Refresh();
}

QLabel* LockIndicators::AddPane(QStatusBar* statusBar, const char* text, const char* objectName)
{
    auto* label = new QLabel(statusBar);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The minimum width is the text plus about one average character of margin, so the pane keeps
    // the room its text needs even while it is empty.
    const int textWidth = label->fontMetrics().horizontalAdvance(QLatin1String(text));
    label->setMinimumWidth(textWidth + 2 * label->fontMetrics().averageCharWidth());
    statusBar->addPermanentWidget(label);
    return label;
}

void LockIndicators::ShowState(const Pane& pane, bool on)
{
    const QString text = on ? QLatin1String(pane.text) : QString();
    // Setting the text only when it changes avoids needless repaints on every tick.
    if (pane.label->text() != text) pane.label->setText(text);
}

void LockIndicators::Refresh()
{
    Display* display = X11Display::Current();
    // With no display, every pane reads as off and is shown empty.
    for (const Pane& pane : panes) ShowState(pane, IndicatorIsOn(display, pane.indicatorName));
}
