#include "app/text_reporter.h"

#include <algorithm>

#include "app/split_output.h"

namespace vlk {

void TextReporter::HeaderAccepted(const RecordingHeader& header) {
  for (const std::string& text : HeaderLogTexts(header, m_names.inputPath)) m_host.AppendLog(text);
}

void TextReporter::Finished(const ConversionResult& result) {
  // A split table's own name is never written: its files are named instead.
  std::string first, last;
  if (m_split) {
    m_split->ForEachFile([&](const WrittenFile& file) {
      if (first.empty()) first = file.path;
      last = file.path;
    });
    if (!first.empty()) m_host.SplitFilesWritten(first, last);
  }
  if (result.status == ConversionStatus::Converted) {
    m_host.AppendLog(first.empty() ? SuccessLogText(m_names.outputPath) : SuccessLogText(first, last));
    if (m_split) {
      m_split->ForEachFile([&](const WrittenFile& file) { m_host.AppendLog(WrittenFileLogText(file.path, file.lines)); });
    }
    const std::string tableName = first.empty() ? m_names.outputPath : first;
    if (result.lastRecordCut) {
      m_host.Warn(CutRecordLogText(m_names.inputPath, result.cutBytes, result.header.RecordSize()));
    }
    if (!m_workbook) WarnOfSpreadsheetLimits(result);
    for (const std::string& warning : TableWarnings(result, m_table, tableName)) m_host.Warn(warning);
    if (m_split) {
      for (const std::string& old : m_split->LeftOverFiles()) m_host.Warn(LeftOverFileWarning(old, first, last));
    }
  } else if (result.status != ConversionStatus::Stopped) {
    ConversionNames names = m_names;
    // A split table names the very file that failed.
    if (m_split && result.FailedFile() == ConversionFile::Output && !m_split->FailedPath().empty()) {
      names.outputPath = m_split->FailedPath();
    }
    // Which window kept nothing, before the alert that no workbook was written.
    if (m_workbook && result.error == ConversionErrc::NoCells) {
      for (const std::string& warning : TableWarnings(result, m_table, {})) m_host.Warn(warning);
    }
    m_host.Alert(FailureAlertText(result, names));
  }
}

// Excel and LibreOffice Calc drop the lines and columns beyond their sheet without a word.
void TextReporter::WarnOfSpreadsheetLimits(const ConversionResult& result) {
  CsvExtent extent = WrittenExtent(result);
  // A split table is as long as its longest file.
  if (m_split) {
    extent.lines = 0;
    m_split->ForEachFile([&](const WrittenFile& file) { extent.lines = std::max(extent.lines, file.lines); });
  }
  if (ExceedsSpreadsheet(extent.lines, extent.columns)) {
    m_host.Warn(SpreadsheetLimitLogText(extent.lines, extent.columns));
  }
}

ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host) {
  return ConvertRecording(in, out, names, host, CsvOptions{});
}

ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host, const CsvOptions& table) {
  TextReporter reporter(names, host, table);
  SinkAsTable single(out);
  // A single output holds one table: it is never cut into column parts.
  CsvOptions oneTable = table;
  oneTable.binsPerPart = 0;
  return ConvertStream(in, single, reporter, oneTable);
}

CsvExtent WrittenExtent(const ConversionResult& result) {
  if (result.tableColumns > 0) return {1 + result.tableLines, result.tableColumns};
  return PlainCsvExtent(result.header.binCount, result.sweeps, result.lastRecordCut ? result.cutBytes : 0);
}

}  // namespace vlk
