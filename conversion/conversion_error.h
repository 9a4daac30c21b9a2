// Reasons of the conversion's own for refusing a recording or an output, as
// error codes beside those of the operating system.
#pragma once

#include <system_error>

namespace vlk {

// Reasons of the conversion's own, beside the system's.
enum class ConversionErrc {
  BadVersion = 1,  // the version field is not 3
  ShortHeader,     // the file ends inside the header
  SameFile,        // the output is the input
  OutputIsRecording,  // the output holds a VLK recording, which a CSV must not replace
  HeaderChanged,   // the header is not the one read when the recording was opened: another recording took its place
  InputReplaced,   // the input path names another file than the one it named before (replaced, or relinked)
  SameFileAsPart,     // a file of a split table is, through a link, another file of the same table
  NoCells,         // the table has no cells a workbook could hold
};

// The category of ConversionErrc codes.
const std::error_category& ConversionCategory() noexcept;

// Makes ConversionErrc values into error codes.
std::error_code make_error_code(ConversionErrc e) noexcept;

namespace detail {

// True for a read or write that gave up because a stop was requested.
inline bool IsStop(const std::error_code& ec) noexcept { return ec == std::errc::operation_canceled; }

}  // namespace detail

}  // namespace vlk

template <>
struct std::is_error_code_enum<vlk::ConversionErrc> : std::true_type {};
