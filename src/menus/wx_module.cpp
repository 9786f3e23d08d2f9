#include "menus/wx_module.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "files/settings.h"
#include "korvel_build.h"
#include "menus/wx/korvel_wx_abi.h"
#include "platform/fileio.h"
#include "platform/media.h"
#include "platform/os.h"
#include "report/diag.h"
#include "speech/speech_pacer.h"

namespace korvel {

namespace {

#if defined(_WIN32)
constexpr const char* kModuleFile = "korvel_wx.dll";
#elif defined(__APPLE__)
constexpr const char* kModuleFile = "libkorvel_wx.dylib";
#else
constexpr const char* kModuleFile = "libkorvel_wx.so";
#endif

struct WxModule {
  korvel_wx_text_input_fn text_input = nullptr;
  korvel_wx_feedback_text_input_fn feedback_text_input = nullptr;
  korvel_wx_message_box_fn message_box = nullptr;
  korvel_wx_free_fn free_text = nullptr;
};

// Loaded once and never unloaded: a toolkit that has started cannot be taken out of the process again.
std::optional<WxModule> g_module;
std::optional<std::vector<std::string>> g_test_candidates;

std::filesystem::path fs_path(const std::string& utf8);

#if defined(_WIN32)
// Only a full path is loaded, and what the module itself needs is looked for beside it and in the
// system folder: never in the current folder, where a planted library would be picked up.
void* open_library(const std::string& path) {
  const std::filesystem::path p = fs_path(path);
  if (!p.is_absolute()) return nullptr;
  return reinterpret_cast<void*>(
      LoadLibraryExW(p.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}
void* symbol(void* lib, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}
void close_library(void* lib) { FreeLibrary(static_cast<HMODULE>(lib)); }
#else
void* open_library(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* symbol(void* lib, const char* name) { return dlsym(lib, name); }
void close_library(void* lib) { dlclose(lib); }
#endif

std::filesystem::path fs_path(const std::string& utf8) { return path_of_utf8(utf8); }
std::string utf8_of(const std::filesystem::path& p) { return utf8_of_path(p); }

template <typename Fn>
Fn lookup(void* lib, const char* name) {
  return reinterpret_cast<Fn>(symbol(lib, name));
}

// The module, or nothing. A failure is not remembered, so every later dialog tries again.
const WxModule* load_module() {
  if (g_module) return &*g_module;
  for (const std::string& path : wx_module_candidates()) {
    std::error_code ec;
    if (!std::filesystem::exists(fs_path(path), ec)) continue;
    void* lib = open_library(path);
    if (!lib) {
      _diag("dialogs: cannot load " + path);
      continue;
    }
    auto version = lookup<korvel_wx_abi_version_fn>(lib, "korvel_wx_abi_version");
    WxModule m;
    m.text_input = lookup<korvel_wx_text_input_fn>(lib, "korvel_wx_text_input");
    m.feedback_text_input = lookup<korvel_wx_feedback_text_input_fn>(lib, "korvel_wx_feedback_text_input");
    m.message_box = lookup<korvel_wx_message_box_fn>(lib, "korvel_wx_message_box");
    m.free_text = lookup<korvel_wx_free_fn>(lib, "korvel_wx_free");
    if (!version || version() != KORVEL_WX_ABI_VERSION || !m.text_input || !m.feedback_text_input || !m.message_box ||
        !m.free_text) {
      _diag("dialogs: " + path + " is not a dialog module of this version");
      close_library(lib);
      continue;
    }
    g_module = m;
    return &*g_module;
  }
  return nullptr;
}

// Without a display there is nothing to show a dialog on; the toolkit is not even loaded then.
bool display_possible() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
#endif
}

const WxModule& module_or_throw() {
  if (!display_possible()) throw std::runtime_error("no display for a native dialog");
  const WxModule* m = load_module();
  if (!m) throw std::runtime_error("the native dialog module is not available");
  return *m;
}

unsigned long long game_window() {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(media::get().native_window_handle()));
}

// After a native dialog, the game window takes the keyboard back; the module has asked for it already
// where it can, and the system's own request follows here.
void refocus_game() {
  try {
    os::bring_to_front(media::get().native_window_handle());
  } catch (const std::exception& e) {
    diag_absorbed("dialog: game window to the front", e.what());
  }
}

std::optional<std::string> take_text(const WxModule& m, int result, char* out) {
  std::optional<std::string> text;
  if (result == KORVEL_WX_OK && out) text = std::string(out);
  if (out) m.free_text(out);
  if (result == KORVEL_WX_FAILED || (result == KORVEL_WX_OK && !text))
    throw std::runtime_error("the native dialog could not be shown");
  return text;
}

}  // namespace

std::vector<std::string> wx_module_candidates() {
  if (g_test_candidates) return *g_test_candidates;
  std::vector<std::string> out;
  std::string exe = os::executable_path();
  if (!exe.empty()) out.push_back(utf8_of(fs_path(exe).parent_path() / kModuleFile));
  // The Linux package keeps the module with its private libraries, not beside the game in games/.
  if (!exe.empty() && build::kPackageModuleDir[0] != '\0')
    out.push_back(
        utf8_of((fs_path(exe).parent_path() / fs_path(build::kPackageModuleDir) / kModuleFile).lexically_normal()));
#ifdef KORVEL_WX_BUILD_DIR
  if (!build::kPackaged) out.push_back(utf8_of(fs_path(KORVEL_WX_BUILD_DIR) / kModuleFile));
#endif
  return out;
}

void set_wx_module_candidates_for_tests(std::optional<std::vector<std::string>> paths) {
  g_test_candidates = std::move(paths);
}

bool wx_module_loaded() { return g_module.has_value(); }

std::optional<std::string> _wx_text_input(const std::string& title, const std::string& prompt, const std::string& def) {
  const WxModule& m = module_or_throw();
  speak_before_dialog(title + ". " + prompt);
  char* out = nullptr;
  int r = m.text_input(title.c_str(), prompt.c_str(), def.c_str(), game_window(), &out);
  speech_after_dialog();
  if (r != KORVEL_WX_FAILED) refocus_game();
  return take_text(m, r, out);
}

std::optional<std::string> _wx_feedback_text_input(const std::string& title, const std::string& prompt,
                                                   const std::string& def) {
  const WxModule& m = module_or_throw();
  speak_before_dialog(title + ". " + prompt);
  char* out = nullptr;
  int r = m.feedback_text_input(title.c_str(), prompt.c_str(), def.c_str(), tr("Wyślij zgłoszenie", "Send report"),
                                tr("Anuluj", "Cancel"), game_window(), &out);
  speech_after_dialog();
  if (r != KORVEL_WX_FAILED) refocus_game();
  return take_text(m, r, out);
}

void _wx_message_box(const std::string& title, const std::string& message) {
  const WxModule& m = module_or_throw();
  speak_before_dialog(title + ". " + message);
  int r = m.message_box(title.c_str(), message.c_str(), game_window());
  speech_after_dialog();
  if (r == KORVEL_WX_FAILED) throw std::runtime_error("the native message box could not be shown");
  refocus_game();
}

}  // namespace korvel
