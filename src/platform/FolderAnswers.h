#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrion {

// Whether folders are there, asked off the main thread: the file dialogs start only in a
// folder that answers, since a dialog shown in a folder on storage that stopped answering would
// wait with it. A folder is asked at most once at a time: one whose question has not been
// answered is not asked again until it is, so a stalled folder holds one thread however often
// the dialogs are asked for, and costs no wait once it is known not to answer.
class FolderAnswers {
public:
    // Whether the folder is there. Runs on a thread of its own and may block.
    using Lookup = std::function<bool(const QString& folder)>;

    // How long a key or click waits for a folder's storage to answer.
    static constexpr std::chrono::milliseconds answerBound { 40 };

    FolderAnswers();
    ~FolderAnswers();
    FolderAnswers(const FolderAnswers&) = delete;
    FolderAnswers& operator=(const FolderAnswers&) = delete;

    // Tests put their own in; the default asks whether a folder is there.
    void setLookup(Lookup lookup);

    // The first of the folders that is there. Each is asked anew, all at once, and each answer
    // is waited for at most the bound from when its storage was asked; a folder asked earlier
    // that has not answered for longer is passed over at once. Empty when none is there.
    QString firstAnswering(const QStringList& folders, std::chrono::milliseconds bound = answerBound);
    // Asks without waiting, so that a folder that stopped answering is known before it is needed.
    void askAhead(const QString& folder);

private:
    struct Question;

    // The folder's question not yet answered, else a new one; null when no thread could be had.
    std::shared_ptr<Question> ask(const QString& folder);

    Lookup m_lookup;
    QHash<QString, std::shared_ptr<Question>> m_questions;
};

} // namespace kestrion
