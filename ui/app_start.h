// What the programs of ui/ share at start: their command line and the form of
// the paths they are given.
#pragma once

#include "ui/framework/afx.h"
#include "ui/framework/win_app.h"

namespace vlk::ui {

// PROGRAM [FILE]: the files and the options given (flags with their '-').
class CFilesCommandLineInfo final : public CCommandLineInfo {
 public:
  void ParseParam(const CString& param, bool flag, bool last) override;

  CStringArray m_files;
  CStringArray m_options;
};

// A path as the file dialog gives it: absolute and normal, so that every text names the file fully.
CString AbsolutePath(const CString& path);

}  // namespace vlk::ui
