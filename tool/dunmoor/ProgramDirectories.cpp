/*
 * Finds the executable's directory through the /proc/self/exe link, and the data directory as the
 * first candidate relative to it that holds Dunmoor.vek. Both give the empty text on failure, so
 * callers test for emptiness.
 */
#include "ProgramDirectories.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <unistd.h>

namespace ProgramDirectories {

QString ExecutableDirectory()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is kept free for the one added below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return QString();
    path[length] = '\0';
    return QFileInfo(QFile::decodeName(path)).absolutePath();
}

QString DataDirectory()
{
    const QString executableDirectory = ExecutableDirectory();
    if (executableDirectory.isEmpty()) return QString();

    // Relative to the executable: the installed layout first, then the build tree's.
    const QStringList candidates = {QStringLiteral(DUNMOOR_INSTALLED_DATA_RELATIVE),
                                    QStringLiteral(DUNMOOR_BUILD_DATA_RELATIVE)};
    for (const QString& relative : candidates) {
        // cleanPath removes "." and ".." components and doubled separators from the joined path.
        const QString directory = QDir::cleanPath(executableDirectory + QLatin1Char('/') + relative);
        // The start script's presence decides the match; the first candidate that has it wins.
        if (QFileInfo::exists(directory + QStringLiteral("/Dunmoor.vek"))) return directory;
    }
    return QString();
}

}  // namespace ProgramDirectories
