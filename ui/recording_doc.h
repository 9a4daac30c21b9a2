// The recording a viewer shows: the file read by position (never written, and
// without a lock, so that a recorder may go on writing it), its sweeps, the peak cache of the
// whole recording and the worker thread that fills it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "conversion/amplitude_scale.h"
#include "conversion/sweep_reader.h"
#include "conversion/time_segments.h"
#include "platform/file.h"
#include "render/view_model.h"
#include "ui/framework/afx.h"

namespace vlk::ui {

// What a new look at the file's size found.
enum class RecordingChange {
  None,      // nothing to show: the same sweeps, or a header half written
  Grown,     // whole sweeps were added
  Replaced,  // another recording is in its place (its header changed): it must be opened anew
  Shrunk,    // whole sweeps went (the file was cut): what remains must be opened anew
};

// The open recording of a viewer, or none.
class CRecordingDoc {
 public:
  CRecordingDoc();
  ~CRecordingDoc();
  CRecordingDoc(const CRecordingDoc&) = delete;
  CRecordingDoc& operator=(const CRecordingDoc&) = delete;

  // Opens the recording at path, shows a preview in the peak cache and starts its pass;
  // notify is called from the worker after each step worth showing. On failure returns the
  // alert (which file, why) and keeps the recording open before, if any.
  CString Open(const CString& path, std::function<void()> notify);
  // Stops the worker and closes the file.
  void Close();
  // True while a recording is open.
  bool IsOpen() const noexcept { return m_pOpen != nullptr; }
  // The path as opened.
  const CString& GetPathName() const noexcept { return m_pathName; }
  // The file's name without its folder.
  CString GetTitle() const;

  // Looks at the file's size and header again (the sweeps known stay until Grown).
  RecordingChange Refresh();
  // True when the file holds another recording than the one opened: its header changed (read again now).
  bool IsReplaced();
  // Whole sweeps as last looked at.
  std::uint64_t Sweeps() const;
  // The file of the open recording, as opened.
  const platform::FileReader& File() const;
  // The header, the scale, the index, the cache and the worker of the open recording.
  const RecordingHeader& Header() const;
  const AmplitudeScale& Scale() const;
  RecordingIndex& Index();
  render::PeakCache& Cache();
  render::OverviewWorker& Worker();
  // The time axis of the sweeps read so far by the segments' own thread (which
  // calls notify when it has read on); none before it has, nor where the stamps
  // cannot be read or break more than render::kMostBreaks times.
  std::shared_ptr<const TimeSegments> Segments() const;

 private:
  struct OpenRecording;
  std::unique_ptr<OpenRecording> m_pOpen;
  CString m_pathName;
};

// Why path cannot be shown: missing, a folder, not a regular file (the viewer reads by position)
// or unreadable; empty when it is a regular file.
CString ViewerFileProblem(const CString& path);

}  // namespace vlk::ui
