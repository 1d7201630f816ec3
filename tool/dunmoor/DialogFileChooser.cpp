/*
 * Runs a modal file dialog in open mode that accepts only an existing file. It returns the first
 * selected path, or nothing when the user cancels or nothing is selected.
 */
#include "DialogFileChooser.h"

#include <QFileDialog>
#include <QStringList>

std::optional<QString> DialogFileChooser::ChooseExistingFile(QWidget* parent, const QString& title,
                                                             const QString& filterName, const QString& pattern,
                                                             const QString& startDirectory)
{
    QFileDialog dialog(parent, title, startDirectory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter shows its own name only; the pattern in parentheses is what selects files.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // Example: the name "Vek Script (.vek)" with the pattern "*.vek" gives "Vek Script (.vek)
    // (*.vek)", shown to the user as its name only.
    dialog.setNameFilter(filterName + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}
