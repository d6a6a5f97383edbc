// The browser's reply to the options dialog: WM_COPYDATA to the window found by its caption,
// carrying the caster path with its zero byte and the browser's own window as sender.
#include "caster_reply.h"

#include <doctest.h>
#include <windows.h>

#include <string>

namespace {

struct Received {
  std::string data;
  DWORD length = 0;
  WPARAM sender = 0;
  int messages = 0;
};
// Shared by the window procedure and the tests; each test clears it before sending.
Received received;

LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    auto const *copy = reinterpret_cast<COPYDATASTRUCT const *>(lParam);
    // All cbData bytes are copied, so a trailing zero byte stays in data and is counted in length.
    received.data.assign(static_cast<char const *>(copy->lpData), copy->cbData);
    received.length = copy->cbData;
    received.sender = wParam;
    ++received.messages;
    return TRUE;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// A hidden top-level window with the given caption, standing in for the options dialog.
class Window {
public:
  explicit Window(wchar_t const *caption) {
    // The static initializer registers the class once per process; if that fails, every Window
    // gets a null handle, which the REQUIRE on the dialog catches.
    static bool const registered = [] {
      WNDCLASSW description{};
      description.lpfnWndProc = dialogProcedure;
      description.hInstance = ::GetModuleHandleW(nullptr);
      description.lpszClassName = L"RovantaReplyTest";
      return ::RegisterClassW(&description) != 0;
    }();
    // Without WS_VISIBLE the window is never shown, yet it can still be found by its caption and
    // receive messages.
    handle = registered ? ::CreateWindowExW(0, L"RovantaReplyTest", caption, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                            nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr)
                        : nullptr;
  }
  ~Window() { ::DestroyWindow(handle); }
  Window(Window const &) = delete;
  Window &operator=(Window const &) = delete;

  HWND handle;
};

} // namespace

TEST_CASE("WM_COPYDATA: the caster path reaches the dialog found by its caption, with its zero byte") {
  // Both option dialog captions must receive the reply; each pass builds fresh windows after
  // clearing the record.
  for (wchar_t const *caption : {L"NTRIP Client Options", L"NTRIP Server Options"}) {
    received = {};
    Window dialog(caption);
    // The browser window only supplies a real handle to pass as the sender; its caption matches
    // neither dialog.
    Window browser(L"NTRIP Source Table - h:2101");
    REQUIRE(dialog.handle != nullptr);
    CHECK(platform::sendCasterReply("u:p@h:2101/MNT:", reinterpret_cast<std::uintptr_t>(browser.handle)));
    CHECK(received.messages == 1);
    // The 15 characters of "u:p@h:2101/MNT:" plus the zero byte make 16.
    CHECK(received.length == 16);
    CHECK(received.data == std::string("u:p@h:2101/MNT:\0", 16));
    CHECK(received.sender == reinterpret_cast<WPARAM>(browser.handle));
  }
}

TEST_CASE("WM_COPYDATA: without an options dialog the reply is not delivered") {
  received = {};
  // This caption matches neither options dialog, so the call reports failure and the window sees
  // no message.
  Window other(L"NTRIP Options");
  CHECK_FALSE(platform::sendCasterReply("u:p@h:2101/MNT:", 0));
  CHECK(received.messages == 0);
}
