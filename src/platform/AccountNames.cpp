/*
 * Turns a user or group id into its system name via the reentrant lookups; a failed lookup or a
 * missing entry yields the decimal id.
 */
#include "platform/AccountNames.h"

#include <grp.h>
#include <pwd.h>
#include <vector>

namespace kestrion {

namespace {

// Holds one entry's strings; an entry needing more makes the lookup fail, so the number is shown.
constexpr std::size_t entryBufferSize = 16384;

} // namespace

QString userName(uid_t uid)
{
    std::vector<char> buffer(entryBufferSize);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    std::vector<char> buffer(entryBufferSize);
    group entry {};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

} // namespace kestrion
