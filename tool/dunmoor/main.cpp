// Dunmoor: turns a terrain heightmap into a lightmap with the Vek engine.

#include "MainFrame.h"
#include "ProgramDirectories.h"
#include "ProgramIcon.h"
#include "TestDriver.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char PROGRAM_NAME[] = "Dunmoor";
const char PROGRAM_VERSION[] = "1.0.0.1";

// The content directory when the program's data cannot be found.
const char WORKING_DIRECTORY[] = "./";

// The engine draws into an X11 window, so on a Wayland desktop the program runs through
// XWayland unless the user chose a platform.
void PreferX11OnWayland()
{
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

bool AsksOnlyForInformation(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) return true;
        }
    }
    return false;
}

void DescribeProgram(QCoreApplication& application)
{
    application.setApplicationName(QLatin1String(PROGRAM_NAME));
    application.setApplicationVersion(QLatin1String(PROGRAM_VERSION));
}

QCommandLineOption EngineOption()
{
    return QCommandLineOption(QStringLiteral("engine"),
                              QStringLiteral("Load the engine library from <path> instead of libVekEngine.so beside "
                                             "the program or on the library search path."),
                              QStringLiteral("path"));
}

void ConfigureParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Turns a 24-bit heightmap bitmap into a lit terrain and a lightmap image with the Vek engine."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(EngineOption());
}

// --help and --version answer without a display.
int ShowInformation(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    DescribeProgram(application);
    QCommandLineParser parser;
    ConfigureParser(parser);
    parser.process(application);
    return 0;
}

std::string ContentDirectory()
{
    const QString dataDirectory = ProgramDirectories::DataDirectory();
    if (!dataDirectory.isEmpty()) return QFile::encodeName(dataDirectory).toStdString();
    std::fputs("dunmoor: the program's scripts were not found; using the working directory\n", stderr);
    return WORKING_DIRECTORY;
}

}  // namespace

int main(int argc, char** argv)
{
    if (AsksOnlyForInformation(argc, argv)) return ShowInformation(argc, argv);

    PreferX11OnWayland();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication application(argc, argv);
    DescribeProgram(application);
    QApplication::setWindowIcon(ProgramIcon());

    QCommandLineParser parser;
    ConfigureParser(parser);
    parser.process(application);
    const std::string engineLibraryPath = QFile::encodeName(parser.value(QStringLiteral("engine"))).toStdString();

    MainFrame frame(engineLibraryPath, ContentDirectory());
    TestDriver::StartIfRequested(frame);
    frame.show();
    return application.exec();
}
