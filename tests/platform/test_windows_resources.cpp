// What korvel.exe tells Windows about itself: the manifest (Windows 10 and 11, per-monitor DPI awareness,
// common controls 6, long paths), the version (the game's own) and the icon. Read from the built game as
// Windows reads them. Windows only (they run in the Windows unit test run under Wine).
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "files/settings.h"
#include "korvel_version.h"
#include "platform/fileio.h"

using namespace korvel;

namespace {

// Opens the game's file once per test and closes it afterwards. A failed ASSERT in SetUp skips the
// test body but TearDown still runs, hence its null check.
class GameResources : public ::testing::Test {
 protected:
  HMODULE game = nullptr;
  void SetUp() override {
    // Mapped as data, so the game's entry point does not run and its imports are not loaded, yet
    // the resource calls accept the handle.
    game = LoadLibraryExW(path_of_utf8(KORVEL_GAME_EXE).wstring().c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(game, nullptr) << "cannot open " << KORVEL_GAME_EXE;
  }
  void TearDown() override {
    if (game) FreeLibrary(game);
  }
  // Takes the type first, while FindResourceW wants the name first. The bytes are copied with
  // their size from SizeofResource, since a resource need not end in a zero; the locked pointer
  // needs no release but dies with the module. A missing resource gives an empty string.
  std::string resource(LPCWSTR type, LPCWSTR name) {
    HRSRC r = FindResourceW(game, name, type);
    if (!r) return {};
    HGLOBAL loaded = LoadResource(game, r);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return data ? std::string(data, SizeofResource(game, r)) : std::string();
  }
};

// The value of one entry of the version's string table (language 0409, Unicode), as UTF-8.
std::string version_string(const std::vector<char>& info, const wchar_t* name) {
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  wchar_t* value = nullptr;
  UINT len = 0;
  // `value` points into `info`, so nothing is freed and the text must be copied while `info`
  // lives. The length may count the closing zero, which wcsnlen leaves out. A missing entry gives
  // "".
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &len) || !value) return {};
  return utf8_of_path(std::filesystem::path(std::wstring(value, wcsnlen(value, len))));
}

}  // namespace

TEST_F(GameResources, TheManifestNamesWindows10And11PerMonitorDpiCommonControls6AndLongPaths) {
  const std::string manifest = resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty()) << "no manifest (resource 1 of type 24)";
  // This is a plain text search, so spelling, attribute order and spacing in the manifest matter
  // even where the XML would mean the same. ">PerMonitorV2" has no closing tag, which lets a list
  // of fallbacks follow it.
  for (const char* wanted : {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", ">PerMonitorV2",
                             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
                             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\""})
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
}

TEST_F(GameResources, TheVersionIsTheGamesOwnUnderTheNameKorvel) {
  const std::wstring exe = path_of_utf8(KORVEL_GAME_EXE).wstring();
  DWORD ignored = 0;
  // A size of 0 means failure, so it is checked before the buffer is made. The second argument is
  // only ever set to zero.
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  EXPECT_EQ(version_string(info, L"ProductName"), "Korvel");
  EXPECT_EQ(version_string(info, L"FileVersion"), kGameVersion);
  EXPECT_EQ(version_string(info, L"ProductVersion"), kGameVersion);
  EXPECT_NE(version_string(info, L"FileDescription").find("Korvel"), std::string::npos);
  EXPECT_EQ(version_string(info, L"OriginalFilename"), "korvel.exe");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The root block holds the version as numbers, apart from the strings checked above; `fixed`
  // also points into `info`.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  ASSERT_NE(fixed, nullptr);
  const std::string version = kGameVersion;
  // stoul stops at the first character that is not a digit, so "1.23.4" gives major 1 and minor
  // 23, packed below as (1 << 16) | 23 = 65559. The version needs a dot for this split.
  const unsigned major = std::stoul(version.substr(0, version.find('.')));
  const unsigned minor = std::stoul(version.substr(version.find('.') + 1));
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
}

// The dialog module beside the game carries the same version, under the game's name.
TEST(DialogModuleResources, TheVersionIsTheGamesOwnUnderTheNameKorvel) {
  // The version is read from the file by path, so the module is never loaded and no fixture is
  // needed.
  const std::wstring dll = (path_of_utf8(KORVEL_GAME_EXE).parent_path() / path_of_utf8("korvel_wx.dll")).wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource in korvel_wx.dll";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, size, info.data()));
  EXPECT_EQ(version_string(info, L"ProductName"), "Korvel");
  EXPECT_EQ(version_string(info, L"FileVersion"), kGameVersion);
  EXPECT_EQ(version_string(info, L"ProductVersion"), kGameVersion);
  EXPECT_EQ(version_string(info, L"OriginalFilename"), "korvel_wx.dll");
}

TEST_F(GameResources, TheIconComesInEverySizeWindowsAsksFor) {
  const std::string group = resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u) << "no icon";
  // The count is two bytes, low byte first. Without the casts a byte above 127 could turn negative
  // where char is signed.
  const unsigned count = static_cast<unsigned char>(group[4]) | (static_cast<unsigned char>(group[5]) << 8);
  // A 6-byte header, then 14 bytes per image: four images make 62 bytes. This also keeps the reads
  // in the loop inside the string.
  ASSERT_EQ(group.size(), 6u + 14u * count);
  std::vector<int> sizes;
  for (unsigned i = 0; i < count; ++i) {
    const int w = static_cast<unsigned char>(group[6 + 14 * i]);
    // The width is a single byte, so 256 does not fit and is stored as 0.
    sizes.push_back(w == 0 ? 256 : w);
  }
  for (int wanted : {16, 32, 48, 256}) EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted;
  // And the system makes an icon of it.
  HICON icon = static_cast<HICON>(LoadImageW(game, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
  // Loaded without LR_SHARED, so the icon is ours to destroy.
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
}

#endif  // _WIN32
