// The native dialogs on Windows, built on the system's own dialog boxes: the same module interface as the
// wxWidgets dialogs (korvel_wx.dll), without a toolkit to carry. Screen readers read these controls
// natively: the prompt is the label before the field, so it is read with it.
//
// Each dialog is a modal dialog box made from an in-memory template, always on top, in large type, black
// on white, owned by the game window (which the system disables while it runs and gives the keyboard back
// to when it closes).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "menus/wx/korvel_wx_abi.h"
#include "menus/wx/text_rules.h"

namespace {

constexpr int kLabelId = 100;
constexpr int kFieldId = 101;
constexpr int kMargin = 20;

std::wstring widen(const char* s) {
  if (!s || !*s) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// The text as the caller gets it: UTF-8, lines ended by "\n" as on every other system.
char* copy_out(const std::wstring& text) {
  std::wstring lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    lf.push_back(text[i]);
  }
  int n = lf.empty()
              ? 0
              : WideCharToMultiByte(CP_UTF8, 0, lf.data(), static_cast<int>(lf.size()), nullptr, 0, nullptr, nullptr);
  char* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (!out) return nullptr;
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, lf.data(), static_cast<int>(lf.size()), out, n, nullptr, nullptr);
  out[n] = '\0';
  return out;
}

// An edit control wants "\r\n" between lines.
std::wstring with_crlf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out.push_back(L'\r');
    out.push_back(text[i]);
  }
  return out;
}

HWND owner_of(unsigned long long game_window) {
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(game_window));
  return (hwnd && IsWindow(hwnd)) ? hwnd : nullptr;
}

void focus_game_window(HWND game) {
  if (!game) return;
  SetForegroundWindow(game);
  SetFocus(game);
}

struct Request {
  std::wstring title, prompt, text, ok_label, cancel_label;
  bool multi_line = false;
  bool answered = false;  // the text was taken on OK
};

// Everything one open dialog owns; released when it closes.
struct DialogState {
  Request* request = nullptr;
  HFONT label_font = nullptr;
  HFONT field_font = nullptr;
  HBRUSH white = nullptr;
  ~DialogState() {
    if (label_font) DeleteObject(label_font);
    if (field_font) DeleteObject(field_font);
    if (white) DeleteObject(white);
  }
};

// The scaling of the monitor the window is on. The game declares itself aware of each monitor's scaling
// (its manifest), so the type is sized here for the monitor and stays sharp; GetDpiForWindow is looked up,
// as Windows before 10 (version 1607) lacks it, and the screen's own figure serves there.
int window_dpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32
               ? reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
               : nullptr;
  }();
  if (get_dpi_for_window && hwnd)
    if (UINT dpi = get_dpi_for_window(hwnd)) return static_cast<int>(dpi);
  HDC dc = GetDC(hwnd);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(hwnd, dc);
  return dpi > 0 ? dpi : 96;
}

HFONT font_of_points(HWND hwnd, int points) {
  const int dpi = window_dpi(hwnd);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  LOGFONTW lf{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) lf = metrics.lfMessageFont;
  if (!lf.lfFaceName[0]) wcscpy(lf.lfFaceName, L"Segoe UI");
  lf.lfHeight = -MulDiv(points, dpi, 72);
  lf.lfWidth = 0;
  return CreateFontIndirectW(&lf);
}

int text_height(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  if (!dc) return 40;
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 40;
}

HWND make_control(HWND dlg, const wchar_t* cls, const std::wstring& text, DWORD style, DWORD ex_style, int id,
                  HFONT font) {
  HWND w = CreateWindowExW(ex_style, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dlg,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (w && font) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return w;
}

// Places the controls in a window of the given size: the prompt on top, the field below it (filling the
// rest for the report), the two buttons centred at the bottom.
void lay_out(HWND dlg, const DialogState& st, int width, int height) {
  const Request& r = *st.request;
  int line = text_height(dlg, st.label_font);
  int field_line = text_height(dlg, st.field_font);
  int inner = width - 2 * kMargin;
  int label_h = line * 3;  // room for a prompt of a few lines
  int button_h = field_line + 16;
  int button_w = std::max(160, inner / 4);
  int buttons_y = height - kMargin - button_h;
  int field_y = kMargin + label_h + kMargin / 2;
  int field_h = r.multi_line ? std::max(field_line * 3, buttons_y - kMargin - field_y) : field_line + 12;
  MoveWindow(GetDlgItem(dlg, kLabelId), kMargin, kMargin, inner, label_h, TRUE);
  MoveWindow(GetDlgItem(dlg, kFieldId), kMargin, field_y, inner, field_h, TRUE);
  int gap = kMargin;
  int left = (width - 2 * button_w - gap) / 2;
  MoveWindow(GetDlgItem(dlg, IDOK), left, buttons_y, button_w, button_h, TRUE);
  MoveWindow(GetDlgItem(dlg, IDCANCEL), left + button_w + gap, buttons_y, button_w, button_h, TRUE);
}

// The edit control's own handling, and on top of it: Ctrl+A (an edit control without the newer common
// controls does not select all by itself), Ctrl+Backspace (which it would type as a DEL character), and no
// control character in a single-line field, typed or pasted (an address holding one fails to connect
// with no reason the player could hear).
WNDPROC g_edit_proc = nullptr;

std::wstring field_text(HWND field) {
  int len = GetWindowTextLengthW(field);
  std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
  int got = GetWindowTextW(field, text.data(), len + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

bool is_multi_line(HWND field) { return (GetWindowLongPtrW(field, GWL_STYLE) & ES_MULTILINE) != 0; }

// Deletes the selection, or else the word before the caret, as one step the player can undo.
void delete_previous_word(HWND field) {
  DWORD start = 0, end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start == end) {
    start = static_cast<DWORD>(korvel::text_rules::previous_word_start(field_text(field), end));
    if (start == end) return;
    SendMessageW(field, EM_SETSEL, start, end);
  }
  SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
}

// The characters a field lets through the edit control's own handling: the ones it edits with (Backspace,
// copy, paste, cut, undo; Enter and Ctrl+Enter in the report) and every printable one.
bool field_takes(HWND field, WPARAM ch) {
  if (!korvel::text_rules::is_control(static_cast<wchar_t>(ch))) return true;
  switch (ch) {
    case 0x08:
    case 0x03:
    case 0x16:
    case 0x18:
    case 0x1A: return true;
    case 0x0D:
    case 0x0A: return is_multi_line(field);
    default: return false;
  }
}

// Pastes the clipboard's text without its control characters (a copied address brings its line end).
void paste_plain(HWND field) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(field)) return;
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  text = korvel::text_rules::without_controls(text);
  SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT CALLBACK field_proc(HWND field, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && wp == 1) {  // Ctrl+A
    SendMessageW(field, EM_SETSEL, 0, -1);
    return 0;
  }
  // Ctrl+Backspace, taken as the key goes down (not every system types a character for it); the DEL
  // character Windows then types is dropped.
  if (msg == WM_KEYDOWN && wp == VK_BACK && (GetKeyState(VK_CONTROL) & 0x8000)) {
    delete_previous_word(field);
    return 0;
  }
  if (msg == WM_CHAR && wp == 0x7F) return 0;
  if (msg == WM_CHAR && !field_takes(field, wp)) return 0;
  if (msg == WM_PASTE && !is_multi_line(field)) {
    paste_plain(field);
    return 0;
  }
  // An input method's composition goes through the system's own handling, which types the finished text
  // into the field as characters. The edit control's in-place composition would replace the selected
  // default with an empty composition as the field takes the focus (Wine sends one every time).
  if (msg == WM_IME_STARTCOMPOSITION || msg == WM_IME_COMPOSITION || msg == WM_IME_ENDCOMPOSITION)
    return DefWindowProcW(field, msg, wp, lp);
  return g_edit_proc ? CallWindowProcW(g_edit_proc, field, msg, wp, lp) : DefWindowProcW(field, msg, wp, lp);
}

INT_PTR CALLBACK dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  DialogState* st = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<DialogState*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(st));
      const Request& r = *st->request;
      SetWindowTextW(dlg, r.title.c_str());
      st->label_font = font_of_points(dlg, r.multi_line ? 20 : 22);
      st->field_font = font_of_points(dlg, r.multi_line ? 18 : 22);
      st->white = CreateSolidBrush(RGB(255, 255, 255));
      make_control(dlg, L"STATIC", r.prompt, SS_LEFT | SS_NOPREFIX, 0, kLabelId, st->label_font);
      // Enter starts a new line in the report and confirms elsewhere; Tab always moves on to the buttons.
      DWORD field_style = WS_TABSTOP | WS_BORDER | ES_LEFT;
      field_style |= r.multi_line ? (ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL) : ES_AUTOHSCROLL;
      HWND field = make_control(dlg, L"EDIT", r.multi_line ? with_crlf(r.text) : r.text, field_style, WS_EX_CLIENTEDGE,
                                kFieldId, st->field_font);
      make_control(dlg, L"BUTTON", r.ok_label, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK, st->field_font);
      make_control(dlg, L"BUTTON", r.cancel_label, WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL, st->field_font);

      // Large: most of the screen the dialog opens on, centred there.
      RECT work{0, 0, 1024, 768};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      int screen_w = work.right - work.left, screen_h = work.bottom - work.top;
      int w = std::max(600, screen_w * 4 / 5),
          h = r.multi_line ? std::max(450, screen_h * 4 / 5) : std::max(320, screen_h / 2);
      w = std::min(w, screen_w);
      h = std::min(h, screen_h);
      SetWindowPos(dlg, HWND_TOPMOST, work.left + (screen_w - w) / 2, work.top + (screen_h - h) / 2, w, h, 0);
      RECT client{};
      GetClientRect(dlg, &client);
      lay_out(dlg, *st, client.right, client.bottom);

      if (field) {
        // The default text selected, as the dialog manager leaves a field it focuses: typing replaces it.
        SendMessageW(field, EM_SETSEL, 0, -1);
        g_edit_proc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(field_proc)));
        SetFocus(field);
      }
      // A dialog opened by a game that has the keyboard may come up behind it without this.
      SetForegroundWindow(dlg);
      return FALSE;  // the focus is set already
    }
    case WM_SIZE:
      if (st) lay_out(dlg, *st, LOWORD(lp), HIWORD(lp));
      return TRUE;
    case 0x02E0: {  // WM_DPICHANGED: moved to a monitor of another scaling, or the scaling changed
      if (!st) return FALSE;
      const bool multi = st->request->multi_line;
      HFONT label = font_of_points(dlg, multi ? 20 : 22), field = font_of_points(dlg, multi ? 18 : 22);
      if (!label || !field) {
        if (label) DeleteObject(label);
        if (field) DeleteObject(field);
        return FALSE;
      }
      SendDlgItemMessageW(dlg, kLabelId, WM_SETFONT, reinterpret_cast<WPARAM>(label), TRUE);
      for (int id : {kFieldId, IDOK, IDCANCEL})
        SendDlgItemMessageW(dlg, id, WM_SETFONT, reinterpret_cast<WPARAM>(field), TRUE);
      if (st->label_font) DeleteObject(st->label_font);
      if (st->field_font) DeleteObject(st->field_font);
      st->label_font = label;
      st->field_font = field;
      // The place and size the system suggests for the new scaling; the controls follow in WM_SIZE.
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(dlg, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      if (!st || !st->white) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, RGB(255, 255, 255));
      return reinterpret_cast<INT_PTR>(st->white);
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          HWND field = GetDlgItem(dlg, kFieldId);
          std::wstring text = field ? field_text(field) : std::wstring();
          // Whatever found another way in (an input method, the default given) stays out of a single line.
          if (!st->request->multi_line) text = korvel::text_rules::without_controls(text);
          st->request->text = std::move(text);
          st->request->answered = true;
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:  // also Escape and the close box
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

// An empty dialog template, in memory: the controls are made when it opens. DLGTEMPLATE is followed by
// three empty arrays (menu, class, title), each one WORD, on a DWORD boundary.
std::vector<WORD> empty_template() {
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD) + 4, 0);
  auto* dt = reinterpret_cast<DLGTEMPLATE*>(t.data());
  dt->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFOREGROUND;
  dt->dwExtendedStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
  dt->cdit = 0;
  dt->cx = 300;
  dt->cy = 150;
  return t;
}

int show(Request& request, unsigned long long game_window, char** out) {
  std::vector<WORD> tmpl = empty_template();
  HWND owner = owner_of(game_window);
  INT_PTR result;
  {
    DialogState state;
    state.request = &request;
    result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner,
                                     dialog_proc, reinterpret_cast<LPARAM>(&state));
  }
  focus_game_window(owner);
  if (result == -1 || result == 0) return KORVEL_WX_FAILED;
  if (result != IDOK || !request.answered) return KORVEL_WX_CANCELLED;
  *out = copy_out(request.text);
  return *out ? KORVEL_WX_OK : KORVEL_WX_FAILED;
}

}  // namespace

// Nothing may unwind into the game through a C boundary: a failure inside becomes KORVEL_WX_FAILED.
extern "C" {

int korvel_wx_abi_version(void) { return KORVEL_WX_ABI_VERSION; }

int korvel_wx_text_input(const char* title, const char* prompt, const char* def, unsigned long long game_window,
                         char** out) {
  if (!out) return KORVEL_WX_FAILED;
  *out = nullptr;
  try {
    Request r;
    r.title = widen(title);
    r.prompt = widen(prompt);
    r.text = widen(def);
    r.ok_label = L"OK";
    r.cancel_label = L"Cancel";
    return show(r, game_window, out);
  } catch (const std::exception&) {
    return KORVEL_WX_FAILED;
  }
}

int korvel_wx_feedback_text_input(const char* title, const char* prompt, const char* def, const char* send_label,
                                  const char* cancel_label, unsigned long long game_window, char** out) {
  if (!out) return KORVEL_WX_FAILED;
  *out = nullptr;
  try {
    Request r;
    r.title = widen(title);
    r.prompt = widen(prompt);
    r.text = widen(def);
    r.ok_label = widen(send_label);
    r.cancel_label = widen(cancel_label);
    r.multi_line = true;
    return show(r, game_window, out);
  } catch (const std::exception&) {
    return KORVEL_WX_FAILED;
  }
}

int korvel_wx_message_box(const char* title, const char* message, unsigned long long game_window) {
  try {
    HWND owner = owner_of(game_window);
    int r = MessageBoxW(owner, widen(message).c_str(), widen(title).c_str(),
                        MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
    focus_game_window(owner);
    return r == 0 ? KORVEL_WX_FAILED : KORVEL_WX_OK;
  } catch (const std::exception&) {
    return KORVEL_WX_FAILED;
  }
}

void korvel_wx_free(char* text) { std::free(text); }

}  // extern "C"
