// UTF-8 and UTF-16 converted by hand: the same result on every platform, and
// no locale or code page involved.
#include "platform/text.h"

namespace vlk::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at utf8[at], moving at past it; a malformed sequence
// (cut short, overlong, a surrogate, beyond U+10FFFF) is one U+FFFD per byte.
char32_t Decode(std::string_view utf8, std::size_t& at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07u, least = 0x10000;
  }
  if (length == 0 || at + length > utf8.size()) {
    ++at;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    c = (c << 6) | (byte(at + i) & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += length;
  return c;
}

template <typename Char>
std::basic_string<Char> Utf16From(std::string_view utf8) {
  std::basic_string<Char> out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t c = Decode(utf8, at);
    if (c >= 0x10000) {
      out.push_back(static_cast<Char>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<Char>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<Char>(c));
    }
  }
  return out;
}

template <typename Char>
std::string Utf8From(std::basic_string_view<Char> utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    char32_t c = static_cast<char16_t>(utf16[at]);
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < utf16.size()) {
      const char32_t low = static_cast<char16_t>(utf16[at + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++at;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) { return Utf16From<char16_t>(utf8); }

std::string Utf8FromUtf16(std::u16string_view utf16) { return Utf8From(utf16); }

#if defined(_WIN32)
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide Win32 text is UTF-16");

std::wstring WideFromUtf8(std::string_view utf8) { return Utf16From<wchar_t>(utf8); }

std::string Utf8FromWide(std::wstring_view wide) { return Utf8From(wide); }
#endif

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

namespace {

// Characters that mean nothing to the shell anywhere in a word.
bool PlainWord(std::string_view text, std::string_view extra) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("@+:./_-").find(c) == std::string_view::npos &&
        extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string PosixShellWord(std::string_view text) {
  if (PlainWord(text, ",=")) return std::string(text);
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string CmdWord(std::string_view text) {
  if (PlainWord(text, "\\")) return std::string(text);
  std::string word = "\"";
  std::size_t backslashes = 0;  // the run just written, doubled before a quote the runtime must see as one
  const auto closeQuote = [&] {
    word.append(backslashes, '\\');
    word += '"';
    backslashes = 0;
  };
  for (const char c : text) {
    if (c == '%' || c == '"') {
      // Outside the quotes: %"...% names no variable; ^" is a quote cmd passes on and \" one the runtime keeps.
      closeQuote();
      word += c == '%' ? "%" : "\\^\"";
      word += '"';
      continue;
    }
    word += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  closeQuote();
  return word;
}

std::string ShellWord(std::string_view text) {
#if defined(_WIN32)
  return CmdWord(text);
#else
  return PosixShellWord(text);
#endif
}

}  // namespace vlk::platform
