/*
 * Connects an updater to the Check for Updates command. The constructor follows the updater's
 * can-check state and its finished checks. setCanCheckForUpdates passes on only real changes as a
 * signal. checkForUpdates records the user's input serial before asking the updater. When a result
 * arrives, show turns it into a title and text through messageFor and opens a non-modal message
 * box that deletes itself on close. If the user has pressed anything since asking, that box goes
 * through UnaskedWindow rather than a plain show.
 */
#include "app/CheckForUpdatesViewModel.h"

#include "platform/UnaskedWindow.h"
#include "platform/UserInput.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace kestrion {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater* updater, QObject* parent)
    : QObject(parent)
    , m_updater(updater)
{
    // With no updater, m_canCheckForUpdates keeps its false default and no result ever arrives.
    if (!updater)
        return;
    updater->observeCanCheckForUpdates(this, [this](bool canCheck) { setCanCheckForUpdates(canCheck); });
    connect(updater, &Updater::checkFinished, this, &CheckForUpdatesViewModel::show);
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheck)
{
    // Repeated reports of the same state emit nothing, while the first true after construction
    // does emit because the field starts false.
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

void CheckForUpdatesViewModel::checkForUpdates()
{
    if (!m_updater)
        return;
    // Kept so show can ask hasActedSince whether the user pressed anything between asking and the
    // answer.
    m_askedAt = UserInput::shared().serial();
    m_updater->checkForUpdates();
}

CheckForUpdatesViewModel::Message CheckForUpdatesViewModel::messageFor(const UpdateCheckResult& result)
{
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::UpdateAvailable:
        return { tr("A new version of Kestrion is available"),
            tr("Kestrion %1 is available; you have %2.").arg(result.latestVersion, result.currentVersion) };
    case UpdateCheckResult::Outcome::UpToDate:
        return { tr("You’re up to date"),
            tr("Kestrion %1 is the newest version available.").arg(result.currentVersion) };
    case UpdateCheckResult::Outcome::CouldNotCheck:
        break;
    }
    // A non-empty reason goes on its own line before the advice: reason "timeout" gives
    // "timeout\nTry again later.".
    return { tr("Kestrion could not check for updates"),
        result.reason.isEmpty() ? tr("Try again later.")
                                : result.reason + QStringLiteral("\n") + tr("Try again later.") };
}

void CheckForUpdatesViewModel::show(const UpdateCheckResult& result)
{
    const Message message = messageFor(result);
    const QMessageBox::Icon icon
        = result.outcome == UpdateCheckResult::Outcome::CouldNotCheck ? QMessageBox::Warning : QMessageBox::Information;
    // Not modal: the answer may come while the user works.
    auto* box = new QMessageBox(icon, message.title, message.text, QMessageBox::Ok, QApplication::activeWindow());
    // Plain text keeps a reason or version string from being read as rich-text markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (result.outcome == UpdateCheckResult::Outcome::UpdateAvailable && result.releaseUrl.isValid()) {
        QPushButton* details = box->addButton(tr("Show Release…"), QMessageBox::ActionRole);
        // The URL is captured by value, so the button works after result is gone, and the box as
        // context ends the connection with the box.
        connect(details, &QPushButton::clicked, box, [url = result.releaseUrl] { QDesktopServices::openUrl(url); });
    }
    box->setWindowModality(Qt::NonModal);
    // Through the QPointer, lastMessage turns null once the box is closed and deleted.
    m_lastMessage = box;
    // Once the user went on working, the keys are for what they work in.
    if (UserInput::shared().hasActedSince(m_askedAt)) {
        UnaskedWindow::show(*box, false);
        return;
    }
    box->show();
}

} // namespace kestrion
