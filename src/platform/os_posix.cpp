/*
 * Answers the game's system calls with POSIX and Linux ones: it starts children, replaces files,
 * and reads the environment, the clock and the machine's name. Nothing is remembered here between
 * calls, and descriptors opened in a call are closed before it returns. Trouble is reported as
 * false, an empty value or an absent one. What has no counterpart here, such as Sticky Keys, gets
 * a fixed answer of the same kind.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"

extern char** environ;

namespace korvel {

namespace os {

// On X11 the window manager raises a newly mapped window by itself and SDL asks for the focus;
// there is no portable stronger request, so nothing more is done here.
void SystemOs::bring_to_front(void*) {}

std::string SystemOs::executable_path() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length; an error
  // (-1) becomes an empty path.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

bool SystemOs::is_windows() { return false; }

// There is no box the game could rely on here (no toolkit of its own, maybe no display): callers take
// the answer 0 and use the console instead.
int SystemOs::message_box(const std::string&, const std::string&, unsigned) { return 0; }

void SystemOs::allow_set_foreground_any() {}

void restrict_library_search() {}

std::vector<std::string> command_line_args(int argc, char** argv) {
  if (argc <= 1 || !argv) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool SystemOs::spawn_process(const SpawnRequest& request) {
  if (request.argv.empty() || request.argv[0].empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  char** env = ::environ;
  // A present but empty list still ends in the null entry and gives the child no variables at all;
  // only an absent one passes ours on.
  if (request.environment) {
    for (const std::string& e : *request.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    env = envp.data();
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Once a step fails the later ones are skipped, but control still reaches the two destroy calls
  // below.
  bool ok = true;
  if (!request.working_dir.empty())
    ok = ok && posix_spawn_file_actions_addchdir_np(&actions, request.working_dir.c_str()) == 0;
  if (request.null_output) {
    ok = ok && posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0;
    ok = ok && posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0;
  }
  if (request.creation_flags & (kDetachedProcess | kCreateNewProcessGroup))
    ok = ok && posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID) == 0;
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno, and takes argv[0] as a path
  // without searching PATH.
  if (ok) ok = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), env) == 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

namespace {

// write may take less than it was given: if 4096 of 65536 bytes go out, the loop carries on with
// the remaining 61440. An interrupted call is repeated; a result of 0 counts as failure, so the
// loop cannot spin.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool copy_content(int in, int out) {
  static constexpr std::size_t kPiece = 65536;
  std::vector<char> buf(kPiece);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(out, buf.data(), static_cast<std::size_t>(n))) return false;
  }
}

}  // namespace

bool SystemOs::copy_file_with_times(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  // Taken before the first read, so the access time passed on is the one from before this copy.
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  // A fresh file beside the target, renamed over it at the end: the target is either the old file
  // or the whole new one, and a running copy of the old program keeps its own inode.
  std::string tmp = to + ".part-" + std::to_string(::getpid());
  // Only the owner can open the partial copy; the source's permissions come once the content is
  // complete. O_TRUNC empties a leftover of the same name.
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = copy_content(in, out);
  ::close(in);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // The mask drops the file type bits: 0100755 becomes 0755.
  ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
  // Must follow the writing, which would itself move the modification time.
  ok = ok && ::futimens(out, times) == 0;
  // close stands first so that it runs even after a failure; its own error also stops the rename.
  ok = (::close(out) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), to.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// lstat does not follow links, so a link whose target is gone still exists here, matching
// remove_file, which removes the link itself.
bool SystemOs::file_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SystemOs::remove_file(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

std::string SystemOs::full_path(const std::string& path) {
  std::error_code ec;
  // Worked out from the text alone, so the file need not exist and links are not resolved:
  // "/a/b/../c" gives "/a/c". On an error the path comes back unchanged.
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

void SystemOs::sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::optional<std::string> SystemOs::get_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // A variable set to nothing gives an empty string, not an absent value.
  if (!v) return std::nullopt;
  return std::string(v);
}

void SystemOs::unset_env(const std::string& name) { ::unsetenv(name.c_str()); }

// Our entries whose names are overridden are left out, then the overrides are appended. Names
// compare case-sensitively, and an entry without "=" counts as all name.
std::vector<std::string> SystemOs::environment_with(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || o.first == name;
    if (!replaced) out.push_back(std::move(entry));
  }
  for (const auto& o : overrides) out.push_back(o.first + "=" + o.second);
  return out;
}

SystemInfo SystemOs::system_info() {
  struct utsname u {};
  if (::uname(&u) != 0) return {};
  return {u.sysname, u.release, u.version, u.machine};
}

// Linux keeps settings and logs in its own places, chosen elsewhere.
std::string SystemOs::user_folder(UserFolder) { return {}; }

std::optional<std::tm> SystemOs::local_time() {
  std::time_t t = std::time(nullptr);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return std::nullopt;
  return tm;
}

std::optional<unsigned long> SystemOs::sticky_keys_flags() { return std::nullopt; }

bool SystemOs::set_sticky_keys_flags(unsigned long) { return false; }

}  // namespace os

}  // namespace korvel
