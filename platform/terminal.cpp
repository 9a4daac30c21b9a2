// Standard streams and stop requests; the calls to the operating system are in
// the back ends included below.
#include "platform/stop_signal.h"
#include "platform/terminal.h"

#if defined(_WIN32)
#include "platform/Windows/terminal.inc"
#else
#include "platform/Unix/terminal.inc"
#endif
