// vlkconv: the dialog that converts a VLK recording into CSV.
#include "ui/converter_app.h"

vlk::ui::CConverterApp theApp;  // the one application object

int main(int argc, char* argv[]) { return vlk::ui::AfxWinMain(argc, argv); }
