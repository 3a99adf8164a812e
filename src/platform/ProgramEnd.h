#pragma once

namespace kestrion {

// Ends the process with the exit code, without running the destructors of statics (Qt's and
// our own) or the handlers registered with atexit.
//
// Reads and lookups on storage that stopped answering run on threads that nothing can stop or
// wait for, and a writer stuck in a write is left behind the same way. Such a thread may come
// back at any moment, also while the program ends, and goes on in Qt's code: file names,
// strings, the locale, logging. The destructors that exit() runs take those statics apart
// under it. So once its writes are settled (closing and quitting wait for them, the settings
// wait for their last write), the program ends here instead: every buffered output is
// flushed first, and where the leak checker is built in, it runs as it would at exit.
[[noreturn]] void endProgram(int exitCode);

} // namespace kestrion
