#pragma once

#include <QSpinBox>

// The blur level: a read-only, centred number that only the up and down arrows change, as
// an edit box with an up-down control beside it.
class BlurLevelSpinBox final : public QSpinBox {
    Q_OBJECT

public:
    BlurLevelSpinBox(QWidget* parent, const QString& editName);
};
