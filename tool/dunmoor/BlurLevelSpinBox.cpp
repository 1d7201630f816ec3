/*
 * Configures a centred spin box with arrow buttons and a read-only line edit named editName, so
 * the edit part can be found by that name.
 */
#include "BlurLevelSpinBox.h"

#include <QLineEdit>

BlurLevelSpinBox::BlurLevelSpinBox(QWidget* parent, const QString& editName) : QSpinBox(parent)
{
    setAlignment(Qt::AlignCenter);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    lineEdit()->setReadOnly(true);
    lineEdit()->setObjectName(editName);
}
