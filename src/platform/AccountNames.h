#pragma once

#include <QString>

#include <sys/types.h>

namespace kestrion {

// The names of a user and a group as the system knows them, for messages; the number when the
// system has no name for it.
QString userName(uid_t uid);
QString groupName(gid_t gid);

} // namespace kestrion
