// vlkview: a window that shows a VLK recording as a waterfall.
#include "ui/viewer_app.h"

vlk::ui::CViewerApp theApp;  // the one application object

int main(int argc, char* argv[]) { return vlk::ui::AfxWinMain(argc, argv); }
