// A stand-in for SAPI's voice (the SpVoice class), registered in a test's Wine prefix in place of Wine's:
// what the game asks of the voice is recorded ("Speak<TAB>flags<TAB>text", "Purge", "SetRate<TAB>n",
// "SetVoice"); nothing is spoken.
#include <windows.h>
#include <objbase.h>
// clang-format off: sapi.h needs the COM headers first
#include <sapi.h>
// clang-format on

#include <string>

#include "standin_log.h"

namespace {

// Counts the live Voice objects: CreateInstance raises it, the last Release of a voice lowers it
// and DllCanUnloadNow reads it. Both changes are interlocked, so voices may be made and released
// on different threads.
LONG g_objects = 0;

// A voice belongs to whoever holds its references and deletes itself at the last Release, so it
// must come from new, as CreateInstance makes it.
class Voice final : public ISpVoice {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // ISpVoice derives from ISpEventSource, that from ISpNotifySource and that from IUnknown, so
    // one pointer serves all four requests.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(ISpVoice) || riid == __uuidof(ISpEventSource) ||
        riid == __uuidof(ISpNotifySource)) {
      *out = static_cast<ISpVoice*>(this);
      // The pointer handed out carries its own reference, which the caller must release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
      InterlockedDecrement(&g_objects);
      delete this;
    }
    return static_cast<ULONG>(n);
  }

  HRESULT STDMETHODCALLTYPE Speak(LPCWSTR text, DWORD flags, ULONG* stream) override {
    // Stream numbers start at 1 and advance only for callers that pass a place for them.
    if (stream) *stream = ++streams_;
    // Null and empty text are treated alike. With the purge flag the call counts as silencing the
    // voice, whatever other flags came along: async and purge with no text is logged as plain
    // "Purge".
    if (!text || !*text) {
      standin::log((flags & SPF_PURGEBEFORESPEAK) ? "Purge" : "Speak nothing");
      return S_OK;
    }
    // Builds the flags field: async with purge gives "async+purge", purge alone gives "purge". The
    // XML part brings its own plus sign, so XML alone gives "+xml", and no known flag leaves the
    // field empty between its two tabs.
    std::string how;
    if (flags & SPF_ASYNC) how += "async";
    if (flags & SPF_PURGEBEFORESPEAK) how += how.empty() ? "purge" : "+purge";
    if (flags & SPF_IS_XML) how += "+xml";
    standin::log("Speak\t" + how + "\t" + standin::utf8(text));
    return S_OK;
  }
  // The rate is kept as given, with no range check, and GetRate hands the same number back.
  HRESULT STDMETHODCALLTYPE SetRate(LONG rate) override {
    standin::log("SetRate\t" + std::to_string(rate));
    rate_ = rate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRate(LONG* rate) override {
    if (rate) *rate = rate_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVoice(ISpObjectToken*) override {
    standin::log("SetVoice");
    return S_OK;
  }

  // The rest is never asked for by the game.
  HRESULT STDMETHODCALLTYPE SetNotifySink(ISpNotifySink*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetNotifyWindowMessage(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetNotifyCallbackFunction(SPNOTIFYCALLBACK*, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetNotifyCallbackInterface(ISpNotifyCallback*, WPARAM, LPARAM) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetNotifyWin32Event() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WaitForNotifyEvent(DWORD) override { return E_NOTIMPL; }
  HANDLE STDMETHODCALLTYPE GetNotifyEventHandle() override { return nullptr; }
  HRESULT STDMETHODCALLTYPE SetInterest(ULONGLONG, ULONGLONG) override { return E_NOTIMPL; }
  // S_FALSE with a count of zero tells the caller that no events are queued.
  HRESULT STDMETHODCALLTYPE GetEvents(ULONG, SPEVENT*, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(SPEVENTSOURCEINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOutput(IUnknown*, WINBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOutputObjectToken(ISpObjectToken**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOutputStream(ISpStreamFormat**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVoice(ISpObjectToken**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SpeakStream(IStream*, DWORD, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStatus(SPVOICESTATUS*, LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Skip(LPCWSTR, LONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPriority(SPVPRIORITY) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(SPVPRIORITY*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAlertBoundary(SPEVENTENUM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAlertBoundary(SPEVENTENUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetVolume(USHORT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolume(USHORT*) override { return E_NOTIMPL; }
  // Returns at once, since nothing is spoken that could be waited for.
  HRESULT STDMETHODCALLTYPE WaitUntilDone(ULONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSyncSpeakTimeout(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSyncSpeakTimeout(ULONG*) override { return E_NOTIMPL; }
  HANDLE STDMETHODCALLTYPE SpeakCompleteEvent() override { return nullptr; }
  HRESULT STDMETHODCALLTYPE IsUISupported(LPCWSTR, void*, ULONG, WINBOOL* supported) override {
    if (supported) *supported = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DisplayUI(HWND, LPCWSTR, LPCWSTR, void*, ULONG) override { return E_NOTIMPL; }

 private:
  // Starts at one for the creator, so that QueryInterface can add and drop references without the
  // count reaching zero too early.
  LONG refs_ = 1;
  LONG rate_ = 0;
  ULONG streams_ = 0;
};

// Its only instance is the static g_factory, so its lifetime does not hang on references: AddRef
// and Release return fixed numbers and QueryInterface counts nothing.
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    // The creator's reference covers the query. On success the count goes 1, 2, 1 and the caller
    // owns the last one; if the interface is refused it goes 1, 0 and the voice is deleted here.
    auto* voice = new Voice;
    // Must come before the Release below, which lowers the count again when the query failed.
    InterlockedIncrement(&g_objects);
    const HRESULT hr = voice->QueryInterface(riid, out);
    voice->Release();
    if (SUCCEEDED(hr)) standin::log("created");
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

// The class id is not looked at: a request for any class gets the voice factory.
extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID riid, void** out) {
  return g_factory.QueryInterface(riid, out);
}

// S_OK lets COM unload the library, so it is given only when no voice is left whose code would
// vanish with it.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
