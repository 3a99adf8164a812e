#include "platform/FolderAnswers.h"

#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace kestrion {

struct FolderAnswers::Question {
    std::mutex mutex;
    std::condition_variable changed;
    // When the lookup began; none while its thread waits to run.
    std::optional<std::chrono::steady_clock::time_point> asked;
    std::optional<bool> answer;
};

FolderAnswers::FolderAnswers()
    : m_lookup([](const QString& folder) { return QFileInfo(folder).isDir(); })
{
}

FolderAnswers::~FolderAnswers() = default;

void FolderAnswers::setLookup(Lookup lookup)
{
    m_lookup = std::move(lookup);
    // Questions put to the other lookup are answered by it, not by this one.
    m_questions.clear();
}

std::shared_ptr<FolderAnswers::Question> FolderAnswers::ask(const QString& folder)
{
    if (const std::shared_ptr<Question> question = m_questions.value(folder)) {
        const std::lock_guard lock(question->mutex);
        if (!question->answer)
            return question;
    }
    auto question = std::make_shared<Question>();
    try {
        // A thread that nothing waits for beyond the bound: a lookup that blocks for good holds
        // neither the window nor the end of the application.
        std::thread([question, lookup = m_lookup, folder] {
            {
                const std::lock_guard lock(question->mutex);
                question->asked = std::chrono::steady_clock::now();
            }
            question->changed.notify_all();
            const bool isFolder = lookup(folder);
            {
                const std::lock_guard lock(question->mutex);
                question->answer = isFolder;
            }
            question->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    m_questions.insert(folder, question);
    return question;
}

void FolderAnswers::askAhead(const QString& folder)
{
    if (!folder.isEmpty())
        ask(folder);
}

QString FolderAnswers::firstAnswering(const QStringList& folders, std::chrono::milliseconds bound)
{
    std::vector<std::shared_ptr<Question>> questions;
    for (const QString& folder : folders)
        questions.push_back(folder.isEmpty() ? nullptr : ask(folder));
    for (qsizetype i = 0; i < folders.size(); ++i) {
        Question* question = questions[static_cast<size_t>(i)].get();
        if (!question)
            continue;
        std::unique_lock lock(question->mutex);
        // The bound runs from when the storage was asked: a thread still waiting to run is
        // waiting for the processor, not for the folder.
        question->changed.wait(lock, [question] { return question->asked || question->answer; });
        question->changed.wait_until(
            lock, *question->asked + bound, [question] { return question->answer.has_value(); });
        if (question->answer.value_or(false))
            return folders[i];
    }
    return QString();
}

} // namespace kestrion
