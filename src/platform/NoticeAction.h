#pragma once

#include <QString>

#include <functional>

namespace kestrion {

// A button of a notice: its title and what it does. The notice goes away after it runs.
struct NoticeAction {
    QString title;
    std::function<void()> run;
};

} // namespace kestrion
