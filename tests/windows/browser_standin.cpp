// Stand-in for the source-table browser on Windows. Records its arguments in browser-calls.log in
// the working folder, then sends the bytes of the file browser-reply there, exactly, as a
// WM_COPYDATA message from a window of its own to the NTRIP options dialog, found by its caption.
// Records the dialog's answer in browser-answers.log: "taken" (TRUE) or "refused".
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

HWND findDialog() {
  // The dialog is open when it starts the browser; a browser started otherwise may come first.
  for (int i = 0; i < 200; ++i) {
    for (wchar_t const *caption : {L"NTRIP Client Options", L"NTRIP Server Options"})
      if (HWND dialog = ::FindWindowW(nullptr, caption))
        return dialog;
    ::Sleep(50);
  }
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  {
    std::ofstream calls("browser-calls.log", std::ios::app | std::ios::binary);
    for (int i = 1; i < argc; ++i)
      calls << (i > 1 ? " " : "") << argv[i];
    calls << '\n';
  }
  std::ifstream replyFile("browser-reply", std::ios::binary);
  std::string reply((std::istreambuf_iterator<char>(replyFile)), std::istreambuf_iterator<char>());

  HWND sender = ::CreateWindowExW(0, L"STATIC", L"srctblbrows", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  HWND dialog = findDialog();
  DWORD_PTR answer = FALSE;
  if (sender && dialog) {
    COPYDATASTRUCT data{0, static_cast<DWORD>(reply.size()), reply.data()};
    ::SendMessageTimeoutW(dialog, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG, 20000, &answer);
  }
  std::ofstream("browser-answers.log", std::ios::app | std::ios::binary) << (!dialog  ? "no dialog"
                                                                             : answer ? "taken"
                                                                                      : "refused")
                                                                         << '\n';
  return 0;
}
