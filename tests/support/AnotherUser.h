#pragma once

#include <QByteArray>

#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrion::test {

// Another local user (nobody), for what must hold when someone else acts. Only root may act as
// them: CI runs as root, and does.
struct AnotherUser {
    static constexpr uid_t uid = 65534;
    static constexpr gid_t gid = 65534;

    static bool isAvailable() { return ::geteuid() == 0; }

    // Runs work in a forked child as that user, in their group and the other group given; returns
    // its exit code (-1 when it did not exit), and what it wrote to the descriptor it is given.
    static int run(const std::function<int(int out)>& work, QByteArray* said = nullptr, gid_t alsoIn = gid)
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            if (::setgroups(1, &alsoIn) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(100);
            ::_exit(work(pipe[1]));
        }
        ::close(pipe[1]);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0) {
            if (said)
                said->append(buffer, got);
        }
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Says text on the descriptor a child is given.
    static void say(int out, const QByteArray& text)
    {
        [[maybe_unused]] const ssize_t sent = ::write(out, text.constData(), size_t(text.size()));
    }
};

} // namespace kestrion::test
