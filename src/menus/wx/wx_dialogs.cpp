// The native dialogs, in a module of their own: large type, black on white, always on top, which screen
// readers handle better than anything drawn inside the game window.
//
// wxWidgets runs beside SDL without owning the program: the application object is created once and its main
// loop never runs; each dialog brings its own modal loop on the game thread and returns. Between dialogs the
// game's own loop is in charge and the toolkit sleeps.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#elif defined(KORVEL_WX_X11)
#include <X11/Xlib.h>
#endif

#include "menus/wx/korvel_wx_abi.h"
#include "menus/wx/text_rules.h"

namespace {

// Deleting the hidden frame (or any dialog) must never end the application object.
class KorvelWxApp : public wxApp {
 public:
  bool OnInit() override {
    SetExitOnFrameDelete(false);
    return true;
  }
};

wxFrame* g_parent = nullptr;  // hidden owner of every dialog, made once

bool display_available() {
#if defined(__WXGTK__)
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
#else
  return true;
#endif
}

// Makes sure the toolkit can show a dialog. A failure is not remembered: the next dialog tries again.
bool start_toolkit() {
  // Without a display GTK would refuse to start after printing its complaints; ask first, quietly.
  if (!display_available()) return false;
  if (!wxTheApp) {
    // The toolkit switches the C library to the user's locale while it starts; the game reads and writes
    // numbers in the "C" locale, so the locale is put back as it was.
    const char* current = std::setlocale(LC_ALL, nullptr);
    std::string saved = current ? current : "C";
    static int argc = 1;
    static char name[] = "korvel";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new KorvelWxApp);
    bool ok = wxEntryStart(argc, argv);
    std::setlocale(LC_ALL, saved.c_str());
    if (!ok) return false;  // wxEntryStart has already thrown the application object away
  }
  wxTheApp->SetExitOnFrameDelete(false);
  if (!g_parent) {
    g_parent = new wxFrame(nullptr, wxID_ANY, "KorvelHiddenFrame", wxDefaultPosition, wxDefaultSize,
                           wxDEFAULT_FRAME_STYLE, "KorvelHiddenFrame");
    g_parent->Hide();
  }
  return true;
}

void process_pending() {
  if (wxTheApp) wxTheApp->Yield(true);
}

// "At least N points": the control's normal type, raised to N where it is smaller.
void type_at_least(wxWindow* w, int points) {
  wxFont f = w->GetFont();
  if (f.IsOk() && f.GetPointSize() < points) {
    f.SetPointSize(points);
    w->SetFont(f);
  }
}

void black_on_white(wxWindow* w) {
  w->SetForegroundColour(*wxBLACK);
  w->SetBackgroundColour(*wxWHITE);
}

#if defined(KORVEL_WX_X11)
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
#endif

// Hands the keyboard back to the game window once a dialog has closed, so that the player's next key
// reaches the game and not whatever the system focused instead.
void focus_game_window(unsigned long long handle) {
  if (!handle) return;
#if defined(_WIN32)
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
#elif defined(KORVEL_WX_X11)
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  // The game window may be gone or unmapped; such requests fail with an X error that must not end the
  // process, so errors are swallowed while this runs.
  XSync(d, False);
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  Window w = static_cast<Window>(handle);
  XWindowAttributes attrs;
  if (XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable) {
    // A window manager owns the focus where one runs: ask it. Without one, take the focus directly.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // a request from an application
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
#else
  (void)handle;
#endif
}

// Once the dialog is on screen: raise it and put the keyboard in the field. Without a window manager
// (and with some of them) a new window is not focused by itself.
void focus_when_shown(wxDialog& dlg, wxWindow* field) {
  dlg.Bind(wxEVT_SHOW, [&dlg, field](wxShowEvent& ev) {
    ev.Skip();
    if (!ev.IsShown()) return;
    dlg.CallAfter([&dlg, field] {
      dlg.Raise();
      field->SetFocus();
    });
  });
}

char* copy_out(const wxString& s) {
  wxScopedCharBuffer utf8 = s.utf8_str();
  std::size_t n = utf8.length();
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) return nullptr;
  std::memcpy(out, utf8.data(), n);
  out[n] = '\0';
  return out;
}

wxString from_utf8(const char* s) { return wxString::FromUTF8(s ? s : ""); }

// Shows a text dialog until it is answered; the text typed goes to `out` when it is confirmed. A
// single-line answer (an address, a port) keeps no control character: a pasted line brings its line end
// or a tab along, and an address holding one fails to connect with no reason the player could hear.
int ask(wxDialog& dlg, wxTextCtrl* field, char** out, bool single_line) {
  focus_when_shown(dlg, field);
  field->SetFocus();
  process_pending();
  if (dlg.ShowModal() != wxID_OK) return KORVEL_WX_CANCELLED;
  wxString value = field->GetValue();
  if (single_line) {
    std::wstring text = korvel::text_rules::without_controls(value.ToStdWstring());
    value = wxString(text);
  }
  *out = copy_out(value);
  return *out ? KORVEL_WX_OK : KORVEL_WX_FAILED;
}

int single_line(const char* title, const char* prompt, const char* def, unsigned long long game_window, char** out) {
  if (!start_toolkit()) return KORVEL_WX_FAILED;
  int result = KORVEL_WX_CANCELLED;
  {
    wxDialog dlg(g_parent, wxID_ANY, from_utf8(title), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP);
    wxPanel* panel = new wxPanel(&dlg);
    black_on_white(panel);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* label = new wxStaticText(panel, wxID_ANY, from_utf8(prompt));
    type_at_least(label, 22);
    black_on_white(label);
    column->Add(label, 0, wxALL, 20);

    auto* field = new wxTextCtrl(panel, wxID_ANY, from_utf8(def), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    type_at_least(field, 22);
    black_on_white(field);
    column->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    field->Bind(wxEVT_TEXT_ENTER, [&dlg](wxCommandEvent&) { dlg.EndModal(wxID_OK); });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(panel, wxID_OK, "OK");
    auto* cancel = new wxButton(panel, wxID_CANCEL, "Cancel");
    type_at_least(ok, 20);
    type_at_least(cancel, 20);
    row->Add(ok, 0, wxALL, 20);
    row->Add(cancel, 0, wxALL, 20);
    column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    panel->SetSizer(column);

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    dlg.SetSizerAndFit(whole);
    ok->SetDefault();

    if (!dlg.ShowFullScreen(true)) dlg.Maximize(true);
    result = ask(dlg, field, out, true);
  }
  process_pending();
  focus_game_window(game_window);
  return result;
}

int multi_line(const char* title, const char* prompt, const char* def, const char* send_label, const char* cancel_label,
               unsigned long long game_window, char** out) {
  if (!start_toolkit()) return KORVEL_WX_FAILED;
  int result = KORVEL_WX_CANCELLED;
  {
    wxDialog dlg(g_parent, wxID_ANY, from_utf8(title), wxDefaultPosition, wxSize(900, 600),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSTAY_ON_TOP);
    wxPanel* panel = new wxPanel(&dlg);
    black_on_white(panel);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* label = new wxStaticText(panel, wxID_ANY, from_utf8(prompt));
    type_at_least(label, 20);
    black_on_white(label);
    column->Add(label, 0, wxALL, 20);

    // Enter starts a new line; Tab leaves the field for the buttons.
    auto* field =
        new wxTextCtrl(panel, wxID_ANY, from_utf8(def), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_RICH2);
    type_at_least(field, 18);
    black_on_white(field);
    column->Add(field, 1, wxEXPAND | wxLEFT | wxRIGHT, 20);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* send = new wxButton(panel, wxID_OK, from_utf8(send_label));
    auto* cancel = new wxButton(panel, wxID_CANCEL, from_utf8(cancel_label));
    type_at_least(send, 18);
    type_at_least(cancel, 18);
    row->Add(send, 0, wxALL, 20);
    row->Add(cancel, 0, wxALL, 20);
    column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    panel->SetSizer(column);

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    dlg.SetSizer(whole);
    dlg.SetSize(wxSize(900, 600));

    result = ask(dlg, field, out, false);
  }
  process_pending();
  focus_game_window(game_window);
  return result;
}

int message_box(const char* title, const char* message, unsigned long long game_window) {
  if (!start_toolkit()) return KORVEL_WX_FAILED;
  {
    wxMessageDialog dlg(g_parent, from_utf8(message), from_utf8(title), wxOK | wxCENTRE);
    dlg.ShowModal();
  }
  process_pending();
  focus_game_window(game_window);
  return KORVEL_WX_OK;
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
    return single_line(title, prompt, def, game_window, out);
  } catch (const std::exception&) {
    return KORVEL_WX_FAILED;
  }
}

int korvel_wx_feedback_text_input(const char* title, const char* prompt, const char* def, const char* send_label,
                                  const char* cancel_label, unsigned long long game_window, char** out) {
  if (!out) return KORVEL_WX_FAILED;
  *out = nullptr;
  try {
    return multi_line(title, prompt, def, send_label, cancel_label, game_window, out);
  } catch (const std::exception&) {
    return KORVEL_WX_FAILED;
  }
}

int korvel_wx_message_box(const char* title, const char* message, unsigned long long game_window) {
  try {
    return message_box(title, message, game_window);
  } catch (const std::exception&) {
    return KORVEL_WX_FAILED;
  }
}

void korvel_wx_free(char* text) { std::free(text); }

}  // extern "C"
