/*
 * Implements the engine's target widget: a native window whose id is handed out as an opaque
 * pointer, and a switch between Qt painting a frame and leaving the window to the engine.
 */
#include "RenderArea.h"

#include <QPainter>
#include <QPen>

#include <cstdint>

RenderArea::RenderArea(QWidget* parent) : QWidget(parent)
{
    // WA_NativeWindow gives the widget its own X window, so winId names this widget alone.
    setAttribute(Qt::WA_NativeWindow);
    setFocusPolicy(Qt::NoFocus);
}

void* RenderArea::NativeHandle() { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(winId())); }

void RenderArea::SetEngineDrawing(bool engineDraws)
{
    engineDrawing = engineDraws;
    setAttribute(Qt::WA_PaintOnScreen, engineDraws);
    setAttribute(Qt::WA_NoSystemBackground, engineDraws);
    setAttribute(Qt::WA_OpaquePaintEvent, engineDraws);
    update();
}

// A null paint engine together with WA_PaintOnScreen tells Qt not to paint the widget itself.
QPaintEngine* RenderArea::paintEngine() const { return engineDrawing ? nullptr : QWidget::paintEngine(); }

void RenderArea::paintEvent(QPaintEvent*)
{
    if (engineDrawing) return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    // Shrunk by one pixel so the right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
