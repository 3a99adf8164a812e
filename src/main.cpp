/*
 * Starts the program by one of two paths. When any argument asks only for help or the version, a
 * console QCoreApplication with the same command-line description answers it, and no window system
 * is touched. Otherwise run builds the QApplication, names it, sets its style and window icon,
 * parses the command line and hands the file arguments to KestrionApplication, which may end the
 * program at once with an exit code or leave it to the event loop. Once run returns, main waits
 * for the preferences store's writes and ends through endProgram with run's exit code.
 */
#include "app/KestrionApplication.h"
#include "app/LaunchMode.h"
#include "platform/Preferences.h"
#include "platform/ProgramEnd.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <memory>

namespace {

// Looks at every argument after the program name, so "kestrion sermon.ksr -v" counts too; the
// comparison is exact, so a spelling such as "--help=x" does not.
bool wantsOnlyInformation(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

// Both startup paths call this, so the help and version text match with or without a display.
// mid(2) drops the argument's first two characters, because QCommandLineOption takes option names
// without their dashes.
void describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Prepare and deliver sermons."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption fixture(kestrion::LaunchMode::uiTestFixtureArgument.mid(2),
        QStringLiteral("Write a sample sermon into the documents folder and open it."));
    fixture.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(fixture);
    parser.addPositionalArgument(
        QStringLiteral("files"), QStringLiteral("Sermon files to open."), QStringLiteral("[FILE...]"));
}

// Name, domain and version are what QCoreApplication reports, among others to the version option,
// so both paths set them the same way.
void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kestrion"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kestrion.app"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRION_VERSION));
}

int run(int argc, char* argv[])
{
    // The QApplication lives only for run, so it is destroyed before main waits on the settings'
    // writes.
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    nameApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestrion"));
    QGuiApplication::setDesktopFileName(kestrion::KestrionApplication::desktopFileName);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/64x64/app.kestrion.Kestrion.png"));
    icon.addFile(QStringLiteral(":/icons/256x256/app.kestrion.Kestrion.png"));
    // The theme's icon for the desktop file name, and the bundled 64 and 256 pixel images when the
    // theme has none.
    QApplication::setWindowIcon(QIcon::fromTheme(kestrion::KestrionApplication::desktopFileName, icon));

    QCommandLineParser parser;
    describeCommandLine(parser);
    // process also reports a bad command line itself and ends the program.
    parser.process(app);

    kestrion::KestrionApplication kestrion(kestrion::KestrionApplication::Setup::standard());
    // A value from launch ends the program before the event loop runs.
    if (const std::optional<int> exitCode = kestrion.launch(parser.positionalArguments()))
        return *exitCode;
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and --version answer without a display.
    if (wantsOnlyInformation(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.process(app);
        return 0;
    }
    // The windows and the application object go first, and the settings' last write is waited
    // for a short bound; then the statics stay as they are, for the threads still blocked on
    // storage.
    const int exitCode = run(argc, argv);
    kestrion::Preferences::shared().store().waitForWrites();
    kestrion::endProgram(exitCode);
}
