#pragma once

#include <QDialog>

// "About Dunmoor": the program icon, its version and how to use the view.
class AboutDialog final : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent);
};
