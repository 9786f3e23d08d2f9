// A stand-in for Windows' UI Automation core (uiautomationcore.dll), put beside the game and loaded in
// place of Wine's: every notification the game raises is recorded ("Notify<TAB>processing<TAB>activity
// <TAB>text"). At the first one it asks the game window for its provider as a screen reader would
// (WM_GETOBJECT) and records the name the provider gives ("Provider<TAB>name").
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <uiautomationcore.h>

#include "standin_log.h"

namespace {

HWND g_window = nullptr;
bool g_asked = false;
constexpr long kRootObjectId = -25;
constexpr PROPERTYID kNameProperty = 30005;

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** out) {
  g_window = hwnd;
  if (out) *out = nullptr;
  return S_OK;
}

extern "C" __declspec(dllexport) LRESULT WINAPI
    UiaReturnRawElementProvider(HWND, WPARAM, LPARAM lparam, IRawElementProviderSimple* provider) {
  if (!provider || static_cast<long>(lparam) != kRootObjectId) return 0;
  VARIANT name;
  VariantInit(&name);
  if (SUCCEEDED(provider->GetPropertyValue(kNameProperty, &name)) && name.vt == VT_BSTR) {
    standin::log("Provider\t" + standin::utf8(name.bstrVal));
  } else {
    standin::log("Provider\t(no name)");
  }
  VariantClear(&name);
  return 1;
}

extern "C" __declspec(dllexport) HRESULT WINAPI
    UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, int kind, int processing, BSTR text, BSTR activity) {
  if (!provider) {
    standin::log("Notify without a provider");
    return E_INVALIDARG;
  }
  if (!g_asked) {
    g_asked = true;
    IRawElementProviderSimple* host = nullptr;
    provider->get_HostRawElementProvider(&host);  // tells this stand-in the window (above)
    if (host) host->Release();
    if (g_window) SendMessageW(g_window, WM_GETOBJECT, 0, static_cast<LPARAM>(kRootObjectId));
  }
  const char* how = processing == 2 ? "All" : processing == 3 ? "MostRecent" : "other";
  standin::log(std::string("Notify\t") + how + "\t" + standin::utf8(activity) + "\t" + standin::utf8(text) +
               (kind == 4 ? "" : "\t(kind " + std::to_string(kind) + ")"));
  return S_OK;
}
