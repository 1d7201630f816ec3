/*
 * Keeps one process-wide chooser: the installed one when set, otherwise a DialogFileChooser made
 * on first use. EnginePrompt adapts the engine's C-style prompt to it. It turns null arguments
 * into defaults and copies the chosen path, in the local file-name encoding, into the caller's
 * buffer.
 */
#include "FileChooser.h"

#include "DialogFileChooser.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

// Not owned: Install stores only the pointer, so the caller must keep the chooser alive until it
// installs null.
FileChooser* installedChooser = nullptr;

}  // namespace

FileChooser& FileChooser::Current()
{
    static DialogFileChooser dialogChooser;
    return installedChooser != nullptr ? *installedChooser : dialogChooser;
}

void FileChooser::Install(FileChooser* chooser) { installedChooser = chooser; }

int FileChooser::EnginePrompt(const char* title, const char* filterName, const char* pattern,
                              const char* initialDirectory, char* out, int outSize)
{
    // A missing or empty buffer returns 0 without asking the user.
    if (out == nullptr || outSize <= 0) return 0;
    // The buffer is emptied first, so every later 0 leaves an empty string in it.
    out[0] = '\0';
    const std::optional<QString> chosen = Current().ChooseExistingFile(
        QApplication::activeWindow(), QString::fromUtf8(title != nullptr ? title : ""),
        QString::fromUtf8(filterName != nullptr ? filterName : ""), QString::fromUtf8(pattern != nullptr ? pattern : "*"),
        QFile::decodeName(initialDirectory != nullptr ? initialDirectory : ""));
    if (!chosen) return 0;
    const QByteArray path = QFile::encodeName(*chosen);
    // The path must fit with its terminator: an outSize of 10 takes at most 9 bytes.
    if (path.size() >= outSize) return 0;
    std::memcpy(out, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    return 1;
}
