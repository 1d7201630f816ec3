#pragma once

#include <QIcon>

// The program's icon: a lit hill under a sun, drawn at the usual icon sizes.
QIcon ProgramIcon();
