/*
 * Shows a window the program opened by itself while leaving the keyboard with whichever window
 * held it, taking activation back where the platform moved it anyway.
 */
#include "platform/UnaskedWindow.h"

#include <QApplication>
#include <QWidget>

namespace kestrion {

void UnaskedWindow::show(QWidget& window, bool goesBehind)
{
    QWidget* active = QApplication::activeWindow();
    const bool wasQuiet = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.show();
    // Puts back the window's own setting, so later shows of it activate as they did before.
    window.setAttribute(Qt::WA_ShowWithoutActivating, wasQuiet);
    if (!active || active == &window)
        return;
    // Where the platform activates what it shows regardless.
    if (goesBehind)
        active->raise();
    active->activateWindow();
}

} // namespace kestrion
