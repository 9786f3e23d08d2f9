// What the game does to the Windows process it runs in: the library search it allows, the handles a child
// it starts may see, the dialog module it loads. Windows only (they run in the Windows unit test run under
// Wine); the same steps do nothing elsewhere.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "menus/wx/korvel_wx_abi.h"
#include "platform/fileio.h"
#include "platform/os.h"

using namespace korvel;

namespace fs = std::filesystem;

namespace {

// The dialog module of this build: beside the test program or in the build folder above it.
fs::path dialog_module() {
  const fs::path exe_dir = path_of_utf8(os::executable_path()).parent_path();
  for (const fs::path& p : {exe_dir / "korvel_wx.dll", exe_dir.parent_path() / "korvel_wx.dll"})
    if (fs::exists(p)) return p;
  return {};
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::mt19937_64 rng{std::random_device{}()};
    do {
      path_ = fs::temp_directory_path() / path_of_utf8("korvel-win-" + std::to_string(rng()) + "-Michał");
    } while (!fs::create_directory(path_));
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Whether `value` names an open handle inside `process` (an inherited handle keeps its value there).
bool child_holds(HANDLE process, HANDLE value) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(process, value, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return false;
  CloseHandle(copy);
  return true;
}

// An inheritable handle of ours that no child should get.
HANDLE inheritable_event() {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof(sa);
  sa.bInheritHandle = TRUE;
  return CreateEventW(&sa, TRUE, FALSE, nullptr);
}

TEST(WindowsProcess, AStartedChildInheritsNoHandleOfOurs) {
  HANDLE planted = inheritable_event();
  ASSERT_NE(planted, nullptr);
  const std::string self = os::executable_path();
  ASSERT_FALSE(self.empty());

  // The probe works: a plain inheriting start (what the game must not do) does hand the handle over.
  {
    std::wstring cmd = L"\"" + path_of_utf8(self).wstring() + L"\" --gtest_list_tests";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi));
    EXPECT_TRUE(child_holds(pi.hProcess, planted));
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }

  // Both ways the game starts a child: with its output to the null device (the updater start) and without.
  for (bool null_output : {true, false}) {
    os::SpawnRequest r;
    r.argv = {self, "--gtest_list_tests"};
    r.null_output = null_output;
    r.creation_flags = os::kCreateNoWindow;
    HANDLE child = static_cast<HANDLE>(os::spawn_process_handle(r, true));
    ASSERT_NE(child, nullptr) << "null_output " << null_output;
    EXPECT_FALSE(child_holds(child, planted)) << "null_output " << null_output;
    TerminateProcess(child, 0);
    CloseHandle(child);
  }
  CloseHandle(planted);
}

TEST(WindowsProcess, AChildStartsFromAndInAFolderWithPolishLetters) {
  ScratchFolder folder;
  const fs::path copy = folder.path() / path_of_utf8("gra Michała.exe");
  const fs::path self = path_of_utf8(os::executable_path());
  ASSERT_TRUE(os::copy_file_with_times(utf8_of_path(self), utf8_of_path(copy)));
  // The libraries it was linked with, where they are not linked in.
  for (const auto& e : fs::directory_iterator(self.parent_path()))
    if (e.path().extension() == ".dll") fs::copy_file(e.path(), folder.path() / e.path().filename());
  os::SpawnRequest r;
  r.argv = {utf8_of_path(copy), "--gtest_list_tests", "Zażółć"};
  r.working_dir = utf8_of_path(folder.path());
  r.null_output = true;
  HANDLE child = static_cast<HANDLE>(os::spawn_process_handle(r, false));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 0u) << "the copy ran";
  CloseHandle(child);
}

TEST(WindowsProcess, AChildAllowedTheForegroundIsStartedAndRuns) {
  // Held back until the grant is made, then let go: a child left suspended would never start.
  os::SpawnRequest r;
  r.argv = {os::executable_path(), "--gtest_list_tests"};
  r.null_output = true;
  r.allow_foreground = true;
  HANDLE child = static_cast<HANDLE>(os::spawn_process_handle(r, false));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(child);
}

TEST(WindowsLibraries, APlantedLibraryInTheCurrentFolderIsNeverLoaded) {
  const fs::path module = dialog_module();
  ASSERT_FALSE(module.empty()) << "korvel_wx.dll is built beside the game and the tests on Windows";
  ScratchFolder folder;
  fs::copy_file(module, folder.path() / "korvel_planted.dll");
  const fs::path old_cwd = fs::current_path();
  fs::current_path(folder.path());

  // Without the restriction the system's order finds it in the current folder: the probe works.
  HMODULE before = LoadLibraryExW(L"korvel_planted.dll", nullptr, 0);
  EXPECT_NE(before, nullptr);
  if (before) FreeLibrary(before);

  os::restrict_library_search();
  HMODULE planted = LoadLibraryW(L"korvel_planted.dll");
  EXPECT_EQ(planted, nullptr);
  if (planted) FreeLibrary(planted);
  // Named by its full path, as the game names its dialog module, it still loads.
  HMODULE named = LoadLibraryExW((folder.path() / "korvel_planted.dll").c_str(), nullptr,
                                 LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  EXPECT_NE(named, nullptr);
  if (named) FreeLibrary(named);
  fs::current_path(old_cwd);
}

TEST(WindowsDialogModule, LoadsAndOffersTheWholeInterface) {
  const fs::path module = dialog_module();
  ASSERT_FALSE(module.empty()) << "korvel_wx.dll is built beside the game and the tests on Windows";
  HMODULE lib =
      LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(lib, nullptr) << "it needs nothing but system libraries";
  auto sym = [lib](const char* name) { return reinterpret_cast<void*>(GetProcAddress(lib, name)); };
  auto version = reinterpret_cast<korvel_wx_abi_version_fn>(sym("korvel_wx_abi_version"));
  auto text_input = reinterpret_cast<korvel_wx_text_input_fn>(sym("korvel_wx_text_input"));
  auto feedback = reinterpret_cast<korvel_wx_feedback_text_input_fn>(sym("korvel_wx_feedback_text_input"));
  auto free_text = reinterpret_cast<korvel_wx_free_fn>(sym("korvel_wx_free"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), KORVEL_WX_ABI_VERSION);
  ASSERT_NE(text_input, nullptr);
  ASSERT_NE(feedback, nullptr);
  EXPECT_NE(sym("korvel_wx_message_box"), nullptr);
  ASSERT_NE(free_text, nullptr);
  // Without a place for the answer nothing is shown and the call says it failed.
  EXPECT_EQ(text_input("t", "p", "d", 0, nullptr), KORVEL_WX_FAILED);
  EXPECT_EQ(feedback("t", "p", "d", "Send report", "Cancel", 0, nullptr), KORVEL_WX_FAILED);
  free_text(nullptr);
  FreeLibrary(lib);
}

}  // namespace
#endif
