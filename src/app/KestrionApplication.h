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
class OpenDocument;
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
    // The key of the notice in the first window that says what the start found wrong: no
    // private place for the hand-over's name, a running program that would not answer, or
    // settings that cannot be kept.
    static inline const QString launchNotice = QStringLiteral("launch");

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
        // Why there is no name to hand files over on (empty serverName), to be told in the
        // first window too.
        QString serverProblem;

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
    // What the launch and later launches asked for, begun in the order asked. Each file is read
    // on its own and opens as soon as it answers: a file on storage that stopped answering
    // holds no other. The start's end waits for the launch's own files.
    struct Step {
        enum class Kind {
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
    void open(const Step& step);
    // Once the launch's own files have all answered.
    void finishLaunchingWhenOpened();
    void finishLaunching();
    // Brings back the sermons whose safety copies no running program holds.
    void recoverLeftovers();
    void endRecoveryWait();
    // What the start found wrong, shown in the first window that opens.
    void showLaunchNotices(OpenDocument* document);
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
    // Recovered text goes back into its file's window before that file opens again: the steps
    // wait for it, a short bound at most.
    bool m_isAwaitingRecovery = false;
    // The launch's own files that have not answered yet.
    int m_launchFilesUnanswered = 0;
    bool m_isFinishWaiting = false;
    QStringList m_launchNotices;
    bool m_isOpeningLaunchFiles = false;
    bool m_launchHasFiles = false;
    // Inside launch(), which returns the exit code itself: its loop has not begun.
    bool m_isInLaunch = false;
    std::optional<int> m_launchExitCode;
    bool m_isTerminating = false;
};

} // namespace kestrion
