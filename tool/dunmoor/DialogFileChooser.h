#pragma once

#include "FileChooser.h"

// Shows the open-file dialog: one filter, an existing file required, the working
// directory left as it is.
class DialogFileChooser final : public FileChooser {
public:
    std::optional<QString> ChooseExistingFile(QWidget* parent, const QString& title, const QString& filterName,
                                              const QString& pattern, const QString& startDirectory) override;
};
