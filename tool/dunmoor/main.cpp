// Dunmoor: turns a terrain heightmap into a lightmap with the Vek engine.

#include "BatchLightmap.h"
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
// The program's own version, then the version of the project (and engine) it comes with.
const char PROGRAM_VERSION[] = "1.0.0.1 (VekEngine " VEK_VERSION ")";

// The content directory when the program's data cannot be found.
const char WORKING_DIRECTORY[] = "./";

// The engine draws into an X11 window, so on a Wayland desktop the program runs through
// XWayland unless the user chose a platform.
void PreferX11OnWayland()
{
    // Only fills the gap when the user set no platform; it must run before the QApplication is
    // built, since the platform plugin is picked then.
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Scans the raw arguments before any application object exists, so help and version need no
// display; only whole arguments match, so "-hv" does not count.
bool AsksOnlyForInformation(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // The same spellings that addHelpOption and addVersionOption register with the parser, so
        // every one that this check catches is answered by parser.process.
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

// Shared by all three modes; its value is read back by the literal "engine" in main and
// MakeLightmap, so renaming it means changing those lookups too.
QCommandLineOption EngineOption()
{
    return QCommandLineOption(QStringLiteral("engine"),
                              QStringLiteral("Load the engine library from <path> instead of libVekEngine.so beside "
                                             "the program or on the library search path."),
                              QStringLiteral("path"));
}

// Each name is used both to register its option and to read its value, so one constant keeps the
// two spellings equal.
const QString LIGHTMAP_OPTION = QStringLiteral("lightmap");
const QString ENVIRONMENT_OPTION = QStringLiteral("environment");
const QString BLUR_OPTION = QStringLiteral("blur");
const QString OUTPUT_OPTION = QStringLiteral("output");
const QString QUIET_OPTION = QStringLiteral("quiet");
const QString PREVIEW_OPTION = QStringLiteral("preview");

// Every mode registers the same options, so --help always lists the batch options, and the window
// mode accepts them without using them.
void ConfigureParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Turns a 24-bit heightmap bitmap into a lit terrain and a lightmap image with the Vek engine.\n\n"
        "With --lightmap it runs without a window: it writes the lightmap of the heightmap (by default beside it, "
        "named <heightmap name>_lightmap.bmp), shows progress on standard error (unless --quiet), prints the lightmap's path and "
        "exits with 0, or with 1 and a message naming the file at fault."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(EngineOption());
    parser.addOption(QCommandLineOption(LIGHTMAP_OPTION,
                                        QStringLiteral("Write the lightmap of the heightmap <file> without opening a window."),
                                        QStringLiteral("file")));
    parser.addOption(QCommandLineOption(ENVIRONMENT_OPTION,
                                        QStringLiteral("With --lightmap: light it with the environment script <script> "
                                                       "instead of the bundled environment/default.vek."),
                                        QStringLiteral("script")));
    // The default text "5" makes parser.value return "5" when --blur is absent, so the number
    // check in MakeLightmap passes without the option.
    parser.addOption(QCommandLineOption(BLUR_OPTION, QStringLiteral("With --lightmap: blur level 0 to 20 (default 5)."),
                                        QStringLiteral("level"), QStringLiteral("5")));
    parser.addOption(QCommandLineOption(OUTPUT_OPTION,
                                        QStringLiteral("With --lightmap: write the lightmap to <file> instead."),
                                        QStringLiteral("file")));
    parser.addOption(QCommandLineOption({QStringLiteral("q"), QUIET_OPTION},
                                        QStringLiteral("With --lightmap: show no progress, only failures.")));
    parser.addOption(QCommandLineOption(PREVIEW_OPTION,
                                        QStringLiteral("With --lightmap: also render the lit terrain, as the window shows "
                                                       "it at first, through the engine's software renderer (\"DIRECT3D\", "
                                                       "no display needed) into the 640 x 480 24-bit BMP <file>, and print "
                                                       "its path after the lightmap's."),
                                        QStringLiteral("file")));
}

// Matches both "--lightmap file" and "--lightmap=file"; 11 is the length of "--lightmap=".
bool AsksForLightmap(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lightmap") == 0 || std::strncmp(argv[i], "--lightmap=", 11) == 0) return true;
    }
    return false;
}

// Names the program and reads its command line; --help and --version answer and exit here.
void ProcessCommandLine(QCoreApplication& application, QCommandLineParser& parser)
{
    DescribeProgram(application);
    ConfigureParser(parser);
    // QCommandLineParser::process prints help, version or a parse error and ends the program
    // itself, so it must come after every option is added.
    parser.process(application);
}

// --help and --version answer without a display.
int ShowInformation(int argc, char** argv)
{
    // A QCoreApplication, not a QApplication, so no display connection is opened; process ends the
    // program before the return is reached.
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    ProcessCommandLine(application, parser);
    return 0;
}

// An empty data directory means the scripts were not found; the fallback is relative to wherever
// the program was started. encodeName gives the local file-name encoding the engine's std::string
// paths use.
std::string ContentDirectory()
{
    const QString dataDirectory = ProgramDirectories::DataDirectory();
    if (!dataDirectory.isEmpty()) return QFile::encodeName(dataDirectory).toStdString();
    std::fputs("dunmoor: the program's scripts were not found; using the working directory\n", stderr);
    return WORKING_DIRECTORY;
}

// The headless lightmap command: no display connection, no GUI object.
int MakeLightmap(int argc, char** argv)
{
    // Only checked after AsksOnlyForInformation, so help and version never get here; options not
    // given reach the request as empty strings.
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    ProcessCommandLine(application, parser);
    BatchLightmapRequest request;
    request.heightmap = QFile::encodeName(parser.value(LIGHTMAP_OPTION)).toStdString();
    request.environment = QFile::encodeName(parser.value(ENVIRONMENT_OPTION)).toStdString();
    request.output = QFile::encodeName(parser.value(OUTPUT_OPTION)).toStdString();
    request.preview = QFile::encodeName(parser.value(PREVIEW_OPTION)).toStdString();
    bool isNumber = false;
    // "7" gives 7 and passes; "2.5" or "five" fails and exits with 1. A whole number outside 0 to
    // 20, such as 30, passes this check.
    request.blurLevel = parser.value(BLUR_OPTION).toInt(&isNumber);
    if (!isNumber) {
        std::fprintf(stderr, "dunmoor: --blur needs a whole number from 0 to 20, not '%s'\n",
                     parser.value(BLUR_OPTION).toLocal8Bit().constData());
        return 1;
    }
    request.engineLibrary = QFile::encodeName(parser.value(QStringLiteral("engine"))).toStdString();
    // Resolved after parsing, so a bad --blur exits before the directory lookup or its warning.
    request.contentDirectory = ContentDirectory();
    request.quiet = parser.isSet(QUIET_OPTION);
    return RunBatchLightmap(request);
}

}  // namespace

int main(int argc, char** argv)
{
    // Information wins over --lightmap, so "--lightmap a.bmp --help" shows help; both branches
    // return before a GUI application is built.
    if (AsksOnlyForInformation(argc, argv)) return ShowInformation(argc, argv);
    if (AsksForLightmap(argc, argv)) return MakeLightmap(argc, argv);

    PreferX11OnWayland();
    // Application attributes must be set before the QApplication exists; this one keeps a widget
    // that becomes native from making its sibling widgets native too.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication application(argc, argv);
    QCommandLineParser parser;
    // Parsed a second time, now with the GUI application, so unknown options still stop the
    // program with an error.
    ProcessCommandLine(application, parser);
    QApplication::setWindowIcon(ProgramIcon());
    // Empty when --engine is not given.
    const std::string engineLibraryPath = QFile::encodeName(parser.value(QStringLiteral("engine"))).toStdString();

    MainFrame frame(engineLibraryPath, ContentDirectory());
    // The frame exists but is not shown yet when the test driver, if any, is set up.
    TestDriver::StartIfRequested(frame);
    frame.show();
    return application.exec();
}
