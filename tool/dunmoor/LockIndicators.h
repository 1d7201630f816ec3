#pragma once

#include <QObject>
#include <QTimer>

class QLabel;
class QStatusBar;

// The status bar's CAPS, NUM and SCRL panes. Each shows its text while its lock is on, read
// from the X keyboard's named indicators, and stays empty while it is off or when there is
// no X display to ask.
class LockIndicators final : public QObject {
    Q_OBJECT

public:
    explicit LockIndicators(QStatusBar* statusBar);

public slots:
    void Refresh();

private:
    struct Pane {
        QLabel* label;
        const char* text;
        const char* indicatorName;
    };

    QLabel* AddPane(QStatusBar* statusBar, const char* text, const char* objectName);
    static void ShowState(const Pane& pane, bool on);

    Pane panes[3];
    QTimer refreshTimer;
};
