#pragma once

#include <QWidget>

class QPaintEngine;

// The engine's window: a native child window whose X11 window id is the handle given to
// the engine. Until the engine draws into it, it shows a black frame; once the engine
// draws, Qt never paints it, so that the engine's renderer owns every pixel.
class RenderArea final : public QWidget {
    Q_OBJECT

public:
    explicit RenderArea(QWidget* parent);

    void* NativeHandle();
    void SetEngineDrawing(bool engineDraws);

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool engineDrawing = false;
};
