#pragma once

#include <QString>

#include <optional>

class QWidget;

// Asks the user for an existing file. The program's dialogs and the engine's file prompt
// all go through the chooser installed here, which normally shows a file dialog.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // The chosen file, or nothing when the user cancelled. filterName is what the user
    // reads, pattern the file pattern it stands for; an empty startDirectory means the
    // working directory.
    virtual std::optional<QString> ChooseExistingFile(QWidget* parent, const QString& title, const QString& filterName,
                                                      const QString& pattern, const QString& startDirectory) = 0;

    static FileChooser& Current();
    // Replaces the file dialog (the test driver answers instead); null restores the dialog.
    static void Install(FileChooser* chooser);

    // The prompt the engine calls for its FILENAME_PROMPT values: asks the current chooser
    // and copies the answer into out. Returns 1 with the path, 0 when cancelled or when the
    // path does not fit into outSize bytes.
    static int EnginePrompt(const char* title, const char* filterName, const char* pattern,
                            const char* initialDirectory, char* out, int outSize);
};
