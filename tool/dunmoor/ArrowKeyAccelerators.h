#pragma once

#include <QObject>

class QWidget;

// The four arrow keys are accelerators of the frame without handlers: a plain arrow key
// pressed anywhere in the frame is taken before any control sees it, and so reaches
// nothing but the engine, which reads the keyboard itself. Dialogs keep their arrow keys.
class ArrowKeyAccelerators final : public QObject {
    Q_OBJECT

public:
    explicit ArrowKeyAccelerators(QWidget* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* frame;
};
