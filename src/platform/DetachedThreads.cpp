/*
 * Sets up the shared inbox through which detached threads post results, closes it under its mutex
 * on destruction so later results are dropped, and lowers background threads' scheduling priority.
 */
#include "platform/DetachedThreads.h"

#include "platform/BackgroundThreads.h"

#include <sys/resource.h>
#include <unistd.h>

namespace kestrion {

DetachedThreads::DetachedThreads(QObject* receiver)
    : m_inbox(std::make_shared<Inbox>())
{
    m_inbox->receiver = receiver;
}

DetachedThreads::~DetachedThreads()
{
    const std::lock_guard lock(m_inbox->mutex);
    m_inbox->receiver = nullptr;
}

void DetachedThreads::lowerPriority()
{
    // Niceness is per thread on Linux.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), BackgroundThreads::niceness);
}

} // namespace kestrion
