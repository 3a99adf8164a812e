#include "platform/ProgramEnd.h"
#include "platform/DetachedThreads.h"

#include <QFileInfo>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <semaphore>
#include <thread>

using namespace kestrion;

namespace {

std::counting_semaphore<> storageAnswers { 0 };
std::binary_semaphore lookupStarted { 0 };

// Destroyed with the other statics, if the end runs their destructors: the storage answers
// then, and the lookup goes on in Qt's code while they are taken apart.
struct StorageAnswersAtExit {
    ~StorageAnswersAtExit()
    {
        storageAnswers.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fputs("statics destroyed while a lookup was under way\n", stderr);
    }
};

[[noreturn]] void endWhileALookupIsBlocked()
{
    static StorageAnswersAtExit answersAtExit;
    QObject receiver;
    DetachedThreads threads(&receiver);
    threads.run<bool>(
        DetachedThreads::Priority::Background,
        [] {
            lookupStarted.release();
            storageAnswers.acquire();
            return QFileInfo(QStringLiteral("/nonexistent/stalled/sermon.md")).isFile();
        },
        [](bool) {});
    lookupStarted.acquire();
    endProgram(3);
}

} // namespace

// A lookup on storage that stopped answering is still blocked when the program ends: the
// process ends with its code at once, and runs no destructor of a static that the lookup may
// be using when its storage answers. Nothing is reported on the way.
TEST(ProgramEndTest, EndsWithItsCodeWhileALookupIsBlockedAndDestroysNoStatics)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWhileALookupIsBlocked(), ::testing::ExitedWithCode(3), "^$");
}
