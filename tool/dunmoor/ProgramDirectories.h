#pragma once

#include <QString>

// Where the program and its data live, found from the executable's own location so that
// the program works from any working directory.
namespace ProgramDirectories {

// The directory holding the running executable (resolved through /proc/self/exe), or the
// empty text when it cannot be found.
QString ExecutableDirectory();

// The directory holding the program's scripts: share/dunmoor beside the executable's
// directory, both in the build tree and under the install prefix. Empty when none of the
// places holds the start script.
QString DataDirectory();

}  // namespace ProgramDirectories
