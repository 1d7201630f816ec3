/*
 * Draws the program icon with QPainter at 16, 32 and 48 pixels and bundles the three pixmaps into
 * one QIcon.
 */
#include "ProgramIcon.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    // Filled transparent first so the area outside the rounded square stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every shape below is given on a 32-unit grid; the scale maps it onto the pixmap, e.g. 0.5
    // for the 16-pixel icon.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 110, 170));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);

    painter.setBrush(QColor(250, 210, 90));
    painter.drawEllipse(QPointF(23, 9), 4.5, 4.5);

    QPainterPath hill;
    hill.moveTo(1, 27);
    hill.cubicTo(8, 12, 14, 12, 20, 22);
    hill.cubicTo(24, 17, 28, 17, 31, 22);
    hill.lineTo(31, 31);
    hill.lineTo(1, 31);
    hill.closeSubpath();
    painter.setBrush(QColor(90, 140, 70));
    painter.drawPath(hill);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48}) icon.addPixmap(DrawIcon(size));
    return icon;
}
