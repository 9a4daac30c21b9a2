// The workbook vlk2csv writes for a recording, written by libxlsxwriter in its
// constant-memory mode instead: the bench's peer (tools/bench.sh), never shipped.
// The same cells: a date, the raw seconds and microseconds, every amplitude as
// a number with the CSV's decimals as its number format; the heading row with
// the frequencies; the same frozen panes.
// Usage: xlsxwriter_peer RECORDING.vlk OUTPUT.xlsx
#include <xlsxwriter.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <span>
#include <vector>

#include "conversion/amplitude_text.h"
#include "conversion/recording_format.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xlsxwriter_peer RECORDING.vlk OUTPUT.xlsx\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  unsigned char head[vlk::kHeaderSize];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 1;
  const vlk::RecordingHeader header = vlk::DecodeHeader(std::span<const unsigned char, vlk::kHeaderSize>(head));

  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(argv[2], &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Lines");
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "yyyy-mm-dd hh:mm:ss.000");
  static const char* const kDecimals[] = {"0", "0.0", "0.00", "0.000", "0.0000"};
  std::array<lxw_format*, 5> decimals{};
  for (std::size_t k = 0; k < decimals.size(); ++k) {
    decimals[k] = workbook_add_format(book);
    format_set_num_format(decimals[k], kDecimals[k]);
  }
  // Each raw byte's value and format, as the CSV's cell text has them.
  std::array<double, 256> value{};
  std::array<lxw_format*, 256> format{};
  for (unsigned raw = 0; raw < 256; ++raw) {
    const float x = vlk::AmplitudeValue(vlk::ScaledAmplitude(header.ampOffset, header.ampRes, static_cast<std::uint8_t>(raw)));
    value[raw] = x;
    format[raw] = decimals[static_cast<std::size_t>(vlk::AmplitudeDecimals(x))];
  }
  worksheet_freeze_panes(sheet, 1, 3);
  worksheet_write_string(sheet, 0, 0, "Time (UTC)", bold);
  worksheet_write_string(sheet, 0, 1, "Secnds since EPOCH", bold);
  worksheet_write_string(sheet, 0, 2, "Microseconds", bold);
  for (std::uint32_t i = 0; i < header.binCount; ++i) {
    worksheet_write_number(sheet, 0, static_cast<lxw_col_t>(3 + i), static_cast<double>(header.ColumnFrequency(i)), decimals[0]);
  }
  std::vector<unsigned char> record(header.RecordSize());
  lxw_row_t row = 1;
  while (in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()))) {
    const vlk::SweepTime time = vlk::DecodeSweepTime(record.data());
    const double seconds = time.seconds + time.microseconds / 1000000;
    const double serial = 25569.0 + (seconds + (time.microseconds % 1000000) / 1000 / 1000.0) / 86400.0;
    worksheet_write_number(sheet, row, 0, serial, date);
    worksheet_write_number(sheet, row, 1, time.seconds, decimals[0]);
    worksheet_write_number(sheet, row, 2, time.microseconds, decimals[0]);
    for (std::uint32_t i = 0; i < header.binCount; ++i) {
      const unsigned char raw = record[vlk::kTimeStampSize + i];
      worksheet_write_number(sheet, row, static_cast<lxw_col_t>(3 + i), value[raw], format[raw]);
    }
    ++row;
  }
  return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
