// vlkview: a window that shows a VLK recording as a waterfall.
#include "platform/process.h"
#include "ui/viewer_app.h"

vlk::ui::CViewerApp theApp;  // the one application object

int main(int argc, char* argv[]) {
  // A window, not a console program: its standard streams are left as they are,
  // and closing it is its own way to stop (SIGTERM during a run is that run's Cancel).
  const vlk::platform::ProgramStart start(
      argc, argv, {.binaryStandardStreams = false, .catchStopRequests = false, .windowStopRequests = true});
  return vlk::ui::AfxWinMain(argc, argv);
}
