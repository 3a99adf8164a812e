#include "app/KestrionApplication.h"

#include "app/BuildInfo.h"
#include "app/CheckForUpdatesViewModel.h"
#include "app/SermonWindow.h"
#include "app/WindowSupervisor.h"
#include "platform/Appearance.h"
#include "platform/DocumentManager.h"
#include "platform/DocumentWindow.h"
#include "platform/FeedUpdater.h"
#include "platform/NoticeBar.h"
#include "platform/NumberRowShortcuts.h"
#include "platform/OpenDocument.h"
#include "platform/Preferences.h"
#include "platform/SingleInstance.h"
#include "platform/TextFieldKeyGuard.h"
#include "platform/WidgetDocumentDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrion {

namespace {

// Written by the signal handler, read on the main thread.
int signalPipe[2] = { -1, -1 };
constexpr int terminationSignals[] = { SIGTERM, SIGINT, SIGHUP };
// The application the signals end.
KestrionApplication* terminationTarget = nullptr;

void onTerminationSignal(int)
{
    const int savedError = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedError;
}

void setTerminationAction(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : terminationSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

KestrionApplication::Setup KestrionApplication::Setup::standard()
{
    Setup setup;
    setup.mode = LaunchMode::current();
    setup.preferences = &Preferences::shared();
    setup.serverName = SingleInstance::defaultServerName(&setup.serverProblem);
    return setup;
}

KestrionApplication::KestrionApplication(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    Q_ASSERT(m_setup.preferences);
    handleTerminationSignals();
}

KestrionApplication::~KestrionApplication()
{
    if (terminationTarget != this)
        return;
    // Nothing is left to end in order.
    terminationTarget = nullptr;
    setTerminationAction(SIG_DFL);
}

std::optional<int> KestrionApplication::launch(const QStringList& files)
{
    const LaunchMode& mode = m_setup.mode;
    // With a supervisor, closing the welcome window ends the process, through the document
    // machinery; without one, the last window closing does.
    QApplication::setQuitOnLastWindowClosed(mode.quitsOnLastWindowClosed());

    // A test run stays hidden: no window, no appearance, no part in hand-overs.
    if (mode.isHidden())
        return std::nullopt;

    if (mode.handsOverToRunningInstance()) {
        m_singleInstance = std::make_unique<SingleInstance>(m_setup.serverName);
        const SingleInstance::Role role = m_singleInstance->start(files);
        if (role == SingleInstance::Role::HandedOver || role == SingleInstance::Role::GivenUp)
            return 0;
        // Told on the terminal already, which the user may never see.
        if (m_setup.serverName.isEmpty() && !m_setup.serverProblem.isEmpty())
            m_launchNotices.append(m_setup.serverProblem);
        else if (!m_singleInstance->aloneReason().isEmpty())
            m_launchNotices.append(m_singleInstance->aloneReason());
        connect(
            m_singleInstance.get(), &SingleInstance::filesReceived, this, &KestrionApplication::openHandedOverFiles);
        // Its safety copies were held when this start looked for them.
        connect(m_singleInstance.get(), &SingleInstance::predecessorEnded, this, [this] {
            if (m_supervisor)
                recoverLeftovers();
        });
    }

    if (mode.appliesAppearance()) {
        Appearance::shared().captureSystemPalette();
        Appearance::shared().follow(*m_setup.preferences);
    }
    TextFieldKeyGuard::install();
    NumberRowShortcuts::install();

    const QUrl feed
        = !m_setup.updateFeed.isEmpty() ? m_setup.updateFeed : QUrl(QString::fromUtf8(BuildInfo::updateFeedUrl));
    m_updater = std::make_unique<FeedUpdater>(feed, QString::fromUtf8(BuildInfo::version), mode.startsUpdater());
    m_updates = std::make_unique<CheckForUpdatesViewModel>(m_updater.get());

    std::unique_ptr<DocumentDialogs> dialogs = std::move(m_setup.dialogs);
    if (!dialogs)
        dialogs = std::make_unique<WidgetDocumentDialogs>();
    m_documentManager = std::make_unique<DocumentManager>(m_setup.preferences->store(), std::move(dialogs));
    if (!m_setup.recoveryFolder.isEmpty())
        m_documentManager->setRecoveryFolder(m_setup.recoveryFolder);
    m_documentManager->setShowsWindows(m_setup.showsWindows);
    if (m_setup.fileReader)
        m_documentManager->setFileReader(m_setup.fileReader);
    Preferences* preferences = m_setup.preferences;
    CheckForUpdatesViewModel* updates = m_updates.get();
    m_documentManager->setWindowFactory(
        [preferences, updates](OpenDocument& document) { return new SermonWindow(document, *preferences, updates); });

    if (const QString problem = m_setup.preferences->storageProblem(); !problem.isEmpty())
        m_launchNotices.append(
            tr("Settings and the list of recent sermons are kept only until Kestrion ends: %1.").arg(problem));
    if (!m_launchNotices.isEmpty())
        connect(
            m_documentManager.get(), &DocumentManager::documentOpened, this, &KestrionApplication::showLaunchNotices);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &KestrionApplication::saveForShutdown);
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { saveForShutdown(); });
#endif

    if (mode.opensUITestFixture()) {
        QString error;
        if (!writeUITestFixture(*mode.uiTestFixturePath, &error)) {
            qWarning("%s", qPrintable(error));
            m_documentManager->dialogs().showError(nullptr, error);
            return 1;
        }
        m_documentManager->open(*mode.uiTestFixturePath);
    }

    if (mode.hasSupervisor()) {
        m_supervisor = std::make_unique<WindowSupervisor>(*m_documentManager);
        WindowSupervisor::setShared(m_supervisor.get());
        recoverLeftovers();
        // Recovered text goes back into its file's window before that file opens again. Not
        // for ever: a file on storage that stopped answering has its window when it answers,
        // and the start goes on without it.
        if (m_documentManager->isRecovering()) {
            m_isAwaitingRecovery = true;
            connect(m_documentManager.get(), &DocumentManager::recoveryFinished, this,
                &KestrionApplication::endRecoveryWait, Qt::SingleShotConnection);
            QTimer::singleShot(recoveryWait, this, &KestrionApplication::endRecoveryWait);
        }
    }
    // Read like any other open, so that a file on storage that stopped answering holds no
    // window: the welcome window waits for the answers; later launches' files open meanwhile.
    m_launchHasFiles = !files.isEmpty();
    m_isOpeningLaunchFiles = true;
    for (const QString& file : files)
        m_waitingSteps.append({ Step::Kind::OpenLaunchFile, file });
    m_waitingSteps.append({ Step::Kind::FinishLaunching, {} });
    m_isInLaunch = true;
    runWaitingSteps();
    m_isInLaunch = false;
    // A signal during a report ends the launch there: its loops are over.
    if (m_isTerminating)
        return 0;
    return m_launchExitCode;
}

void KestrionApplication::finishLaunching()
{
    m_isOpeningLaunchFiles = false;
    // The welcome window when nothing else is on screen, also after the files asked for could
    // not be opened (each was reported already).
    if (m_supervisor) {
        m_supervisor->finishLaunching();
        return;
    }
    // Without a supervisor no window would ever come.
    if (!m_documentManager->documents().empty() || (!m_launchHasFiles && !m_setup.mode.isUITestFixture))
        return;
    if (m_isInLaunch)
        m_launchExitCode = 1;
    else
        QCoreApplication::exit(1);
}

void KestrionApplication::openHandedOverFiles(const QStringList& paths)
{
    if (!m_documentManager)
        return;
    if (paths.isEmpty())
        m_waitingSteps.append({ Step::Kind::BringForward, {} });
    for (const QString& path : paths)
        m_waitingSteps.append({ Step::Kind::OpenHandedOver, path });
    runWaitingSteps();
}

void KestrionApplication::recoverLeftovers()
{
    m_documentManager->recoverUnsavedDocuments();
    // Once every recovered window has taken the version its file had when the crash came.
    if (m_documentManager->isRecovering()) {
        connect(m_documentManager.get(), &DocumentManager::recoveryFinished, m_documentManager.get(),
            &DocumentManager::clearLeftoverOpenedVersions, Qt::SingleShotConnection);
    } else {
        m_documentManager->clearLeftoverOpenedVersions();
    }
}

void KestrionApplication::endRecoveryWait()
{
    if (!std::exchange(m_isAwaitingRecovery, false))
        return;
    runWaitingSteps();
}

void KestrionApplication::runWaitingSteps()
{
    // Begun in the order asked, each file read off this thread and opened, or reported, as soon
    // as it answers. A report's loop may bring a later launch's files: they are begun once this
    // round is over.
    if (m_isRunningSteps || m_isAwaitingRecovery)
        return;
    m_isRunningSteps = true;
    while (!m_waitingSteps.isEmpty() && !m_isTerminating) {
        const Step step = m_waitingSteps.takeFirst();
        switch (step.kind) {
        case Step::Kind::BringForward:
            bringForward();
            break;
        case Step::Kind::FinishLaunching:
            m_isFinishWaiting = true;
            finishLaunchingWhenOpened();
            break;
        case Step::Kind::OpenLaunchFile:
        case Step::Kind::OpenHandedOver:
            open(step);
            break;
        }
    }
    m_isRunningSteps = false;
}

void KestrionApplication::open(const Step& step)
{
    const bool isLaunchFile = step.kind == Step::Kind::OpenLaunchFile;
    if (isLaunchFile)
        ++m_launchFilesUnanswered;
    const QPointer<KestrionApplication> guard(this);
    m_documentManager->startOpening(
        step.path,
        [guard, isLaunchFile](OpenDocument*) {
            if (!guard || !isLaunchFile)
                return;
            --guard->m_launchFilesUnanswered;
            guard->finishLaunchingWhenOpened();
        },
        isLaunchFile ? DocumentManager::OpenRequest::ByUser : DocumentManager::OpenRequest::FromLaterLaunch);
}

void KestrionApplication::finishLaunchingWhenOpened()
{
    if (!m_isFinishWaiting || m_launchFilesUnanswered > 0 || m_isTerminating)
        return;
    m_isFinishWaiting = false;
    finishLaunching();
}

void KestrionApplication::showLaunchNotices(OpenDocument* document)
{
    DocumentWindow* window = document ? document->window() : nullptr;
    if (!window || m_launchNotices.isEmpty())
        return;
    window->showNotice(launchNotice, m_launchNotices.join(QLatin1Char(' ')), {});
    m_launchNotices.clear();
    disconnect(
        m_documentManager.get(), &DocumentManager::documentOpened, this, &KestrionApplication::showLaunchNotices);
}

void KestrionApplication::bringForward()
{
    if (m_supervisor) {
        m_supervisor->handleReopen();
        if (m_supervisor->documentWindowCount() == 0)
            return;
    }
    const std::vector<OpenDocument*>& documents = m_documentManager->documents();
    if (documents.empty())
        return;
    DocumentWindow* window = qobject_cast<DocumentWindow*>(QApplication::activeWindow());
    if (!window)
        window = documents.back()->window();
    if (window) {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

void KestrionApplication::saveForShutdown()
{
    if (m_documentManager)
        m_documentManager->saveAllWithoutAsking();
}

void KestrionApplication::handleTerminationSignals()
{
    // One notifier for the process, made with the first application.
    static QPointer<QSocketNotifier> notifier;
    if (!notifier) {
        if (!qApp
            || (signalPipe[0] < 0
                && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0))
            return;
        notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
        connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char bytes[16];
            while (::read(signalPipe[1], bytes, sizeof(bytes)) > 0) { }
            if (terminationTarget)
                terminationTarget->endBySignal();
        });
    }
    terminationTarget = this;
    setTerminationAction(onTerminationSignal);
}

void KestrionApplication::endBySignal()
{
    m_isTerminating = true;
    // A launch that waits for the running instance hands nothing over, and files still being
    // read open nothing.
    if (m_singleInstance)
        m_singleInstance->giveUp();
    if (m_documentManager)
        m_documentManager->giveUpOpening();
    saveForShutdown();
    // Not quit(): that closes every window first, and a window with unsaved text would ask a
    // question nobody is there to answer. Every loop ends, a launch's report among them.
    QCoreApplication::exit(0);
}

} // namespace kestrion
