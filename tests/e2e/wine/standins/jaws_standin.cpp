// A stand-in for JAWS's automation object ("FreedomSci.JawsApi"), registered in a test's Wine prefix as
// an in-process COM server: SayString and StopString, reached by late binding as JAWS's own are, each
// call recorded ("SayString<TAB>flush<TAB>text", "StopString"). With KORVEL_STANDIN_JAWS_FAILS_AFTER=N it
// refuses every call after the first N messages, as a JAWS that has gone away does.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include "standin_log.h"

namespace {

// GetIDsOfNames hands these numbers out and Invoke takes them back, so a late-bound caller needs
// only the names.
constexpr DISPID kSayString = 1;
constexpr DISPID kStopString = 2;
// Live JawsApi objects: raised in CreateInstance, lowered by the last Release, read by
// DllCanUnloadNow.
LONG g_objects = 0;
// Counts accepted SayString calls only, across all objects in the process, so creating a new
// object does not restart the count.
long g_said = 0;

// The calls after the first N messages fail (N from KORVEL_STANDIN_JAWS_FAILS_AFTER); never when unset.
bool refuses() {
  wchar_t n[32];
  const DWORD len = GetEnvironmentVariableW(L"KORVEL_STANDIN_JAWS_FAILS_AFTER", n, 32);
  // The length is 0 when the variable is unset and at least 32 when the value does not fit; both
  // mean no limit. With N=2 two messages pass, then g_said is 2 and every further call fails,
  // StopString included. N=0 refuses from the start.
  return len > 0 && len < 32 && g_said >= _wtol(n);
}

class JawsApi final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The result is kept in a local because refs_ is gone after the delete.
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
      InterlockedDecrement(&g_objects);
      delete this;
    }
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // Only a lone method name is resolved; a request that also names arguments has a count above
    // 1.
    if (count != 1) return DISP_E_UNKNOWNNAME;
    if (_wcsicmp(names[0], L"SayString") == 0) {
      ids[0] = kSayString;
    } else if (_wcsicmp(names[0], L"StopString") == 0) {
      ids[0] = kStopString;
    } else {
      standin::log("unknown name " + standin::utf8(names[0]));
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // Filled in before any check, so even a failed call leaves VARIANT_TRUE here and only the
    // HRESULT tells the two apart.
    if (result) {
      VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_TRUE;
    }
    if (refuses()) {
      standin::log(id == kStopString ? "StopString refused" : "SayString refused");
      return E_FAIL;
    }
    if (id == kStopString) {
      standin::log("StopString");
      return S_OK;
    }
    // An unknown id ends here too, with the same error as a wrong argument count.
    if (id != kSayString || !params || params->cArgs != 2) {
      standin::log("bad call");
      return DISP_E_BADPARAMCOUNT;
    }
    // The arguments come last first: flush, then the text.
    const VARIANT& flush = params->rgvarg[0];
    const VARIANT& text = params->rgvarg[1];
    // Types must match exactly: nothing is converted, so an integer flag or a by-reference string
    // is turned down.
    if (text.vt != VT_BSTR || flush.vt != VT_BOOL) {
      standin::log("bad argument types");
      return DISP_E_TYPEMISMATCH;
    }
    ++g_said;
    standin::log(std::string("SayString\t") + (flush.boolVal ? "1" : "0") + "\t" + standin::utf8(text.bstrVal));
    return S_OK;
  }

 private:
  // The first reference belongs to CreateInstance, which releases it once QueryInterface has run.
  LONG refs_ = 1;
};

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
  // The factory is a static object and is never deleted, so the counts are constants.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* api = new JawsApi;
    // Must precede the Release below: if QueryInterface fails, that Release destroys the object
    // and lowers the count again. On success the references go 1, 2, 1, leaving the caller's.
    InterlockedIncrement(&g_objects);
    const HRESULT hr = api->QueryInterface(riid, out);
    api->Release();
    if (SUCCEEDED(hr)) standin::log("created");
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID riid, void** out) {
  // The class id is not looked at: whichever one is asked for gets this factory.
  return g_factory.QueryInterface(riid, out);
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
