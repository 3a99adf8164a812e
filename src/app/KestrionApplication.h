#pragma once

#include "app/LaunchMode.h"
#include "platform/DocumentDialogs.h"
#include "platform/FileRead.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrion {

class CheckForUpdatesViewModel;
class DocumentManager;
class Preferences;
class SingleInstance;
class Updater;
class WindowSupervisor;

// The application: brings up the document machinery for the launch mode, hands files over
// between launches, applies the stored appearance before the first window, opens what the
// command line names and, in a normal launch, hands the windows over to the window
// supervisor, which shows the welcome window when no document is open.
class KestrionApplication : public QObject {
    Q_OBJECT
public:
    static inline const QString desktopFileName = QStringLiteral("app.kestrion.Kestrion");

    struct Setup {
        LaunchMode mode;
        Preferences* preferences = nullptr;
        QString serverName;
        // Empty: the application data folder.
        QString recoveryFolder;
        // Null: dialogs and message boxes.
        std::unique_ptr<DocumentDialogs> dialogs;
        bool showsWindows = true;
        // Where "Check for Updates…" reads; empty: the build's feed, if it has one.
        QUrl updateFeed;
        // Null: files are read as they are.
        FileReader fileReader;

        // This process's launch mode, preferences and hand-over name.
        static Setup standard();
    };

    // From now on SIGTERM, SIGINT and SIGHUP save without questions and end the process, as an
    // ending session does, also while the launch waits or reports; the latest application
    // made is the one they end.
    explicit KestrionApplication(Setup setup, QObject* parent = nullptr);
    ~KestrionApplication() override;

    // Starts up. Returns an exit code when the process should end at once (its files went to
    // the running instance, or a signal ended it); none when the event loop should run. The
    // files are read off this thread, each reported or opened once its storage answers; when
    // no window would ever come of them, the event loop ends with 1.
    std::optional<int> launch(const QStringList& files);
    // Some file named at launch has neither opened, been reported nor been given up.
    bool isOpeningLaunchFiles() const { return m_isOpeningLaunchFiles; }

    const LaunchMode& mode() const { return m_setup.mode; }
    // Null in a hidden test run.
    DocumentManager* documentManager() const { return m_documentManager.get(); }
    SingleInstance* singleInstance() const { return m_singleInstance.get(); }
    // Null in the fixture mode and a test run.
    WindowSupervisor* supervisor() const { return m_supervisor.get(); }
    // Null in a test run; not started in the fixture mode.
    Updater* updater() const { return m_updater.get(); }
    CheckForUpdatesViewModel* updates() const { return m_updates.get(); }

private:
    void handleTerminationSignals();
    void endBySignal();
    // What the launch and later launches asked for, done one step at a time in the order asked.
    struct Step {
        enum class Kind {
            AwaitRecovery,
            OpenLaunchFile,
            OpenHandedOver,
            // A later launch without files.
            BringForward,
            FinishLaunching,
        };
        Kind kind;
        QString path;
    };

    // How long the start waits for the files recovered text belongs to.
    static constexpr std::chrono::milliseconds recoveryWait { 1000 };

    void openHandedOverFiles(const QStringList& paths);
    void runWaitingSteps();
    void finishLaunching();
    // Started again without files: brings this instance forward.
    void bringForward();
    void saveForShutdown();

    Setup m_setup;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<CheckForUpdatesViewModel> m_updates;
    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<DocumentManager> m_documentManager;
    // After the manager: it goes first.
    std::unique_ptr<WindowSupervisor> m_supervisor;
    QList<Step> m_waitingSteps;
    bool m_isRunningSteps = false;
    // The step whose answer the steps wait for; 0 for none.
    quint64 m_awaitedStep = 0;
    quint64 m_lastAwaitedStep = 0;
    bool m_isOpeningLaunchFiles = false;
    bool m_launchHasFiles = false;
    // Inside launch(), which returns the exit code itself: its loop has not begun.
    bool m_isInLaunch = false;
    std::optional<int> m_launchExitCode;
    bool m_isTerminating = false;
};

} // namespace kestrion
