#include "support/TestFolders.h"

#include <gtest/gtest.h>

// For the tests that need no application.
int main(int argc, char* argv[])
{
    const kestrion::test::TestFolders folders;
    if (!folders.isValid())
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    folders.failTestsThatLeaveFiles();
    return folders.endResult(RUN_ALL_TESTS());
}
