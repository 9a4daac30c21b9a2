// The application class of vlkconv.
#pragma once

#include "ui/framework/win_app.h"

namespace vlk::ui {

// Starts the dialog; the program ends when it closes.
class CConverterApp : public CWinApp {
 public:
  CConverterApp();
  // Runs the main dialog modally, with the recording named on the command line
  // (vlkconv [FILE]) filled in, then reports false so that the program ends.
  bool InitInstance() override;
};

}  // namespace vlk::ui
