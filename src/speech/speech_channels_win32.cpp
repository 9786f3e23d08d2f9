// Windows' speech channels, each through what Windows itself offers: JAWS's COM automation object
// (late bound, so no header or library of JAWS's is needed), UI Automation notifications raised from the
// game window, and a SAPI 5 voice. Every COM failure is a channel failure the caller absorbs: the game
// goes on through the next channel.
#include <windows.h>
// clang-format off: the COM headers need windows.h first
#include <objbase.h>
#include <oleauto.h>
#include <sapi.h>
#include <tlhelp32.h>
#include <uiautomationcore.h>  // the interfaces only: uiautomationcoreapi.h does not compile as C++
// clang-format on

#include <algorithm>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "platform/media.h"
#include "report/diag.h"
#include "speech/direct_speech.h"
#include "speech/speech_output.h"

namespace korvel {

namespace {

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* s) {
  if (!s || !*s) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// A BSTR that frees itself.
class Bstr {
 public:
  explicit Bstr(const std::wstring& s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

// COM on the game's thread, once. A thread that has it already in another mode still works.
bool com_ready() {
  static const bool ready = [] {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
  }();
  return ready;
}

template <typename T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// ---- JAWS: its automation object, "FreedomSci.JawsApi" ----

class JawsChannel final : public DirectSpeech {
 public:
  static std::unique_ptr<DirectSpeech> open() {
    if (!com_ready()) return nullptr;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"FreedomSci.JawsApi", &clsid))) return nullptr;
    IDispatch* api = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, __uuidof(IDispatch),
                                reinterpret_cast<void**>(&api))) ||
        !api)
      return nullptr;
    auto c = std::unique_ptr<JawsChannel>(new JawsChannel(api));
    if (!c->id_of(L"SayString", c->say_) || !c->id_of(L"StopString", c->stop_)) return nullptr;
    return c;
  }
  ~JawsChannel() override { release(api_); }

  bool cancel() override { return call(stop_, nullptr, 0); }
  bool say(const std::string& utf8) override { return speak(utf8, false, false); }
  bool set_language(const std::string&) override { return true; }  // JAWS speaks in the player's own setting
  bool speak(const std::string& utf8, bool replacing, bool) override {
    Bstr text(wide(utf8));
    // Arguments go last first: SayString(text, flush).
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BOOL;
    args[0].boolVal = replacing ? VARIANT_TRUE : VARIANT_FALSE;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = text.get();
    return call(say_, args, 2);
  }

 private:
  explicit JawsChannel(IDispatch* api) : api_(api) {}

  bool id_of(const wchar_t* name, DISPID& id) {
    LPOLESTR n = const_cast<LPOLESTR>(name);
    return SUCCEEDED(api_->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id));
  }
  bool call(DISPID id, VARIANT* args, UINT count) {
    DISPPARAMS params{args, nullptr, count, 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr =
        api_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&result);
    return SUCCEEDED(hr);
  }

  IDispatch* api_ = nullptr;
  DISPID say_ = 0;
  DISPID stop_ = 0;
};

// ---- UI Automation: notifications from the game window ----

// Declared here: the headers of mingw-w64 in use predate the call (Windows 10 1709), which is also why
// it is looked up at run time, so that the game still starts where it is missing.
enum class NotificationKind : int { ItemAdded = 0, ItemRemoved = 1, ActionCompleted = 2, ActionAborted = 3, Other = 4 };
enum class NotificationProcessing : int { ImportantAll = 0, ImportantMostRecent = 1, All = 2, MostRecent = 3 };
using RaiseNotificationFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, NotificationKind, NotificationProcessing, BSTR,
                                             BSTR);
using ReturnProviderFn = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
using HostProviderFn = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);

constexpr PROPERTYID kNamePropertyId = 30005;
constexpr long kUiaRootObjectId = -25;

// The game window as UI Automation sees it. Its name stays "Korvel": the title changes with every
// message, and a screen reader that reads those changes as well as the notifications would say each
// message twice.
class GameElement final : public IRawElementProviderSimple {
 public:
  GameElement(HWND hwnd, HostProviderFn host) : hwnd_(hwnd), host_(host) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IRawElementProviderSimple)) {
      *out = static_cast<IRawElementProviderSimple*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    if (id == kNamePropertyId) {
      out->vt = VT_BSTR;
      out->bstrVal = SysAllocString(L"Korvel");
    }
    return S_OK;  // the window's own host provider answers the rest
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return host_ ? host_(hwnd_, out) : S_OK;
  }

 private:
  ~GameElement() = default;
  LONG refs_ = 1;
  HWND hwnd_;
  HostProviderFn host_;
};

class UiaChannel;
UiaChannel* g_uia = nullptr;      // the one channel that answers the window's WM_GETOBJECT
WNDPROC g_window_proc = nullptr;  // SDL's own procedure, which everything else still goes to

class UiaChannel final : public DirectSpeech {
 public:
  static std::unique_ptr<DirectSpeech> open() {
    if (!com_ready() || g_uia) return nullptr;
    HWND hwnd = static_cast<HWND>(media::get().native_window_handle());
    if (!hwnd) return nullptr;
    HMODULE lib = LoadLibraryW(L"uiautomationcore.dll");
    if (!lib) return nullptr;
    auto raise = reinterpret_cast<RaiseNotificationFn>(
        reinterpret_cast<void*>(GetProcAddress(lib, "UiaRaiseNotificationEvent")));
    auto give =
        reinterpret_cast<ReturnProviderFn>(reinterpret_cast<void*>(GetProcAddress(lib, "UiaReturnRawElementProvider")));
    auto host =
        reinterpret_cast<HostProviderFn>(reinterpret_cast<void*>(GetProcAddress(lib, "UiaHostProviderFromHwnd")));
    if (!raise || !give) {
      FreeLibrary(lib);
      return nullptr;
    }
    auto c = std::unique_ptr<UiaChannel>(new UiaChannel(lib, hwnd, raise, give, host));
    // The window answers UI Automation's question for its provider; every other message is SDL's.
    g_window_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiaChannel::window_proc)));
    if (!g_window_proc) return nullptr;
    g_uia = c.get();
    return c;
  }

  ~UiaChannel() override {
    if (g_uia == this) {
      if (GetWindowLongPtrW(hwnd_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&UiaChannel::window_proc))
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_window_proc));
      g_uia = nullptr;
      give_(hwnd_, 0, 0, nullptr);  // UI Automation lets go of what it was given
    }
    element_->Release();
    // The library stays loaded: UI Automation may still call into the element it holds.
  }

  bool cancel() override {
    cut_ = true;  // notifications cannot be stopped; the next one replaces what is being said
    return true;
  }
  bool say(const std::string& utf8) override { return speak(utf8, false, false); }
  bool set_language(const std::string&) override { return true; }
  // A message that replaces the one before goes as the most recent of its kind, dropping older ones; news
  // no key can bring back queues, under an activity of its own so that no replacing message drops it.
  bool speak(const std::string& utf8, bool replacing, bool keep) override {
    const bool replaces = (replacing || cut_) && !keep;
    cut_ = false;
    Bstr text(wide(utf8));
    Bstr activity(keep ? L"Korvel.News" : L"Korvel.Message");
    return SUCCEEDED(raise_(element_, NotificationKind::Other,
                            replaces ? NotificationProcessing::MostRecent : NotificationProcessing::All, text.get(),
                            activity.get()));
  }

 private:
  UiaChannel(HMODULE lib, HWND hwnd, RaiseNotificationFn raise, ReturnProviderFn give, HostProviderFn host)
      : lib_(lib), hwnd_(hwnd), raise_(raise), give_(give), element_(new GameElement(hwnd, host)) {}

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_GETOBJECT && static_cast<long>(lparam) == kUiaRootObjectId && g_uia && g_uia->hwnd_ == hwnd)
      return g_uia->give_(hwnd, wparam, lparam, g_uia->element_);
    return CallWindowProcW(g_window_proc, hwnd, msg, wparam, lparam);
  }

  HMODULE lib_;
  HWND hwnd_;
  RaiseNotificationFn raise_;
  ReturnProviderFn give_;
  GameElement* element_;
  bool cut_ = false;
};

// ---- SAPI 5: a voice of the system's, when no screen reader runs ----

// SpVoice and the voice token category, SAPI's own classes.
constexpr CLSID kClsidSpVoice = {0x96749377, 0x3391, 0x11d2, {0x9e, 0xe3, 0x00, 0xc0, 0x4f, 0x79, 0x73, 0x96}};
constexpr CLSID kClsidTokenCategory = {0xa910187f, 0x0c7a, 0x45ac, {0x92, 0xcc, 0x59, 0xed, 0xaf, 0xb7, 0x7b, 0x53}};
constexpr const wchar_t* kVoicesCategory = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices";

class SapiChannel final : public DirectSpeech {
 public:
  static std::unique_ptr<DirectSpeech> open() {
    if (!com_ready()) return nullptr;
    ISpVoice* voice = nullptr;
    if (FAILED(CoCreateInstance(kClsidSpVoice, nullptr, CLSCTX_ALL, __uuidof(ISpVoice),
                                reinterpret_cast<void**>(&voice))) ||
        !voice)
      return nullptr;
    auto c = std::unique_ptr<SapiChannel>(new SapiChannel(voice));
    _diag("speech: SAPI voices installed: " + c->installed_voices());
    return c;
  }
  ~SapiChannel() override { release(voice_); }

  bool cancel() override { return SUCCEEDED(voice_->Speak(nullptr, SPF_ASYNC | SPF_PURGEBEFORESPEAK, nullptr)); }
  bool say(const std::string& utf8) override { return speak(utf8, false, false); }
  // A voice in the game's language where one is installed; else the player's default voice speaks.
  bool set_language(const std::string& code) override {
    // Polish 0415; English as spoken in the United States 0409, then the United Kingdom 0809.
    const wchar_t* wanted[] = {code == "pl" ? L"Language=415" : L"Language=409",
                               code == "pl" ? nullptr : L"Language=809"};
    for (const wchar_t* attributes : wanted) {
      if (!attributes) continue;
      ISpObjectToken* token = first_voice(attributes);
      if (!token) continue;
      const HRESULT hr = voice_->SetVoice(token);
      if (SUCCEEDED(hr)) _diag("speech: SAPI voice for \"" + code + "\": " + description(token));
      token->Release();
      if (SUCCEEDED(hr)) return true;
    }
    _diag("speech: no SAPI voice for \"" + code + "\"; the default voice speaks");
    return true;
  }
  bool speak(const std::string& utf8, bool replacing, bool) override {
    const int rate = std::clamp(speech_channel_prefs().voice_rate, -10, 10);
    if (rate != rate_set_ && SUCCEEDED(voice_->SetRate(rate))) rate_set_ = rate;
    const std::wstring text = wide(utf8);
    DWORD flags = SPF_ASYNC | SPF_IS_NOT_XML;
    if (replacing) flags |= SPF_PURGEBEFORESPEAK;
    return SUCCEEDED(voice_->Speak(text.c_str(), flags, nullptr));
  }

 private:
  explicit SapiChannel(ISpVoice* voice) : voice_(voice) {}

  static IEnumSpObjectTokens* voices(const wchar_t* attributes) {
    ISpObjectTokenCategory* category = nullptr;
    if (FAILED(CoCreateInstance(kClsidTokenCategory, nullptr, CLSCTX_ALL, __uuidof(ISpObjectTokenCategory),
                                reinterpret_cast<void**>(&category))) ||
        !category)
      return nullptr;
    IEnumSpObjectTokens* found = nullptr;
    if (FAILED(category->SetId(kVoicesCategory, FALSE)) || FAILED(category->EnumTokens(attributes, nullptr, &found)))
      found = nullptr;
    category->Release();
    return found;
  }
  static ISpObjectToken* first_voice(const wchar_t* attributes) {
    IEnumSpObjectTokens* list = voices(attributes);
    if (!list) return nullptr;
    ISpObjectToken* token = nullptr;
    ULONG fetched = 0;
    if (list->Next(1, &token, &fetched) != S_OK || fetched != 1) token = nullptr;
    list->Release();
    return token;
  }
  static std::string description(ISpObjectToken* token) {
    wchar_t* text = nullptr;
    if (FAILED(token->GetStringValue(nullptr, &text)) || !text) return "(unnamed)";
    std::string out = narrow(text);
    CoTaskMemFree(text);
    return out;
  }
  // For the log: what a player reports when the voice speaks in the wrong language or not at all.
  static std::string installed_voices() {
    IEnumSpObjectTokens* list = voices(nullptr);
    if (!list) return "(none found)";
    std::string out;
    ISpObjectToken* token = nullptr;
    ULONG fetched = 0;
    for (int i = 0; i < 64 && list->Next(1, &token, &fetched) == S_OK && fetched == 1; ++i) {
      if (!out.empty()) out += "; ";
      out += description(token);
      token->Release();
    }
    list->Release();
    return out.empty() ? "(none found)" : out;
  }

  ISpVoice* voice_;
  int rate_set_ = 0;  // the voice's own rate until the player's differs
};

// Which of the processes named run (a bit each, in the order given).
unsigned processes_running(std::initializer_list<const wchar_t*> exe_names) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  unsigned found = 0;
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
    unsigned bit = 1;
    for (const wchar_t* name : exe_names) {
      if (_wcsicmp(entry.szExeFile, name) == 0) found |= bit;
      bit <<= 1;
    }
  }
  CloseHandle(snap);
  return found;
}

bool class_registered(const CLSID& clsid) {
  wchar_t key[64] = L"CLSID\\";
  if (StringFromGUID2(clsid, key + 6, 40) == 0) return false;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

}  // namespace

// Each screen reader's own sign that it runs: JAWS's main window class or its process (jfw.exe), NVDA's
// hidden window or its process (nvda.exe), Narrator's process; the system's flag that some screen reader
// runs, which covers the rest.
RunningSpeech detect_running_speech() {
  RunningSpeech r;
  const unsigned running = processes_running({L"jfw.exe", L"nvda.exe", L"Narrator.exe"});
  r.jaws = FindWindowW(L"JFWUI2", nullptr) != nullptr || (running & 1u);
  r.nvda = FindWindowW(L"wxWindowClassNR", L"NVDA") != nullptr || (running & 2u);
  r.narrator = (running & 4u) != 0;
  BOOL flag = FALSE;
  r.screen_reader_flag = SystemParametersInfoW(SPI_GETSCREENREADER, 0, &flag, 0) && flag;
  r.sapi = class_registered(kClsidSpVoice);
  return r;
}

std::unique_ptr<DirectSpeech> open_speech_channel(SpeechChannel c) {
  switch (c) {
    case SpeechChannel::Jaws: return JawsChannel::open();
    case SpeechChannel::Uia: return UiaChannel::open();
    case SpeechChannel::Sapi: return SapiChannel::open();
    case SpeechChannel::Speechd:
    case SpeechChannel::Title: return nullptr;
  }
  return nullptr;
}

}  // namespace korvel
