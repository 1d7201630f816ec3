/*
 * Builds a fixed-size about box. The window icon, scaled to 32 by 32 pixels, sits on the left
 * across two rows. The version and usage lines fill the middle column, and an OK button on the
 * right accepts the dialog. Each widget gets an object name, so code that looks children up by
 * name can find them.
 */
#include "AboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Dunmoor"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(windowIcon().pixmap(32, 32));

    auto* version = new QLabel(QStringLiteral("Dunmoor Version 1.0"), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* usage = new QLabel(QStringLiteral("Use the arrow keys to navigate the terrain view."), this);
    usage->setObjectName(QStringLiteral("aboutUsage"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("aboutOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(usage, 1, 1);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    // With a fixed size constraint the dialog takes exactly its layout's size hint, and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
