#pragma once

#include "platform/DocumentDialogs.h"
#include "platform/UnaskedKeyGuard.h"

#include <chrono>

namespace kestrion {

// The document machinery's questions as the user sees them: file dialogs and message boxes.
class WidgetDocumentDialogs final : public DocumentDialogs {
public:
    QStringList chooseFilesToOpen(QWidget* parent, const QString& folder) override;
    std::optional<QString> chooseSavePath(QWidget* parent, const QString& suggestedPath) override;
    SaveChoice askToSaveChanges(QWidget* parent, const QString& displayName, const QString& reason) override;
    ConflictChoice askAboutDiskChange(QWidget* parent, const QString& path, DiskChange change, bool isClosing) override;
    bool askToRevert(QWidget* parent, const QString& displayName) override;
    void showError(QWidget* parent, const QString& message) override;
    bool offerSaveAs(QWidget* parent, const QString& message) override;
    bool askToLeaveUnwritten(QWidget* parent, const QString& beingWritten, bool isQuitting) override;
    ConflictChoice askAboutDiskChangeUnasked(QWidget* parent, const QString& path, DiskChange change) override;
    void showUnaskedError(QWidget* parent, const QString& message) override;

    // How long the keys must pause, once a box the user did not ask for shows, before it takes them.
    void setUnaskedSettleTime(std::chrono::milliseconds time) { m_unaskedSettleTime = time; }

private:
    ConflictChoice askAboutDiskChange(
        QWidget* parent, const QString& path, DiskChange change, bool isClosing, bool isUnasked);
    void showError(QWidget* parent, const QString& message, bool isUnasked);

    std::chrono::milliseconds m_unaskedSettleTime = UnaskedKeyGuard::defaultSettleTime;
};

} // namespace kestrion
