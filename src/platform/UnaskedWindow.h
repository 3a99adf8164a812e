#pragma once

class QWidget;

namespace kestrion {

// How a window the program opens by itself comes on screen: the window that has the keyboard
// keeps it, since the user may be typing there.
namespace UnaskedWindow {

// Shows the window without taking the keyboard; behind the window that has it when asked, else
// where the desktop puts it.
void show(QWidget& window, bool goesBehind);

} // namespace UnaskedWindow

} // namespace kestrion
