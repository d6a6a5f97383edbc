#include "codepage.h"

#include <windows.h>

#include <climits>

namespace platform {
namespace {

// The conversion calls count in int; longer texts are not command lines or settings values.
int countOf(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

std::u16string toWide(UINT codePage, DWORD flags, std::string_view text) {
  int length = countOf(text.size());
  if (length == 0)
    return {};
  int size = ::MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(size), u'\0');
  size = ::MultiByteToWideChar(codePage, flags, text.data(), length, reinterpret_cast<wchar_t *>(wide.data()), size);
  wide.resize(static_cast<std::size_t>(size));
  return wide;
}

std::string fromWide(UINT codePage, DWORD flags, std::u16string_view text) {
  int length = countOf(text.size());
  if (length == 0)
    return {};
  auto const *wide = reinterpret_cast<wchar_t const *>(text.data());
  int size = ::WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  size = ::WideCharToMultiByte(codePage, flags, wide, length, bytes.data(), size, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

} // namespace

std::size_t incompleteTail(std::string_view bytes) {
  if (::GetACP() == CP_UTF8)
    return utf8IncompleteTail(bytes);
  // In a double-byte code page a trail byte can look like a lead byte, so walk from the start.
  std::size_t i = 0;
  while (i < bytes.size())
    i += ::IsDBCSLeadByte(static_cast<BYTE>(bytes[i])) ? 2 : 1;
  return i > bytes.size() ? 1 : 0;
}

std::u16string ansiToWide(std::string_view text) { return toWide(CP_ACP, MB_PRECOMPOSED, text); }

std::string wideToAnsi(std::u16string_view text) {
  // With the system code page set to UTF-8 (a Windows 10 option) every character has its exact
  // form, and the call refuses WC_NO_BEST_FIT_CHARS there.
  return fromWide(CP_ACP, ::GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS, text);
}

std::string ansiToUtf8(std::string_view text) { return fromWide(CP_UTF8, 0, ansiToWide(text)); }

std::string utf8ToAnsi(std::string_view text) { return wideToAnsi(toWide(CP_UTF8, 0, text)); }

} // namespace platform
