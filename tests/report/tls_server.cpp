/*
 * Runs a Python HTTPS server as a child process and makes the certificates it presents. The two
 * sides exchange data through files in a scratch folder: routes.json goes in, the port file and
 * requests.log come out. Constructing a TlsServer gets the shared certificates from pki(), writes
 * the routes, starts the child and waits for its port; after that route() rewrites the route file
 * and requests() parses the log afresh. Bare loopback sockets provide the closed port and the
 * silent server, and small shell and file helpers serve the rest.
 */
#include "report/tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. It is handed to the child, which thus inherits the
// environment after the proxy variables are removed.
extern char** environ;

namespace korvel {

namespace fs = std::filesystem;

namespace testing_tls {

namespace {

// Bodies travel as base64 because a JSON string must be valid UTF-8 and a body may hold any bytes.
// Three bytes become four characters, and a short tail is padded: "Ma" gives "TWE=" and "M" gives
// "TQ==".
std::string base64(const std::string& in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // Without the unsigned casts a byte above 127 could turn negative, and its sign bits would
    // push the table index past 63.
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], abc[v & 63]};
  }
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += {abc[v >> 18], abc[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], '='};
  }
  return out;
}

// Collects six bits per character and emits a byte whenever eight are there. For "TWE=", T and W
// make 12 bits, giving 'M' with 4 left; E makes 10, giving 'a' with 2 left, which are dropped.
// Characters outside the alphabet, padding included, are skipped.
std::string unbase64(const std::string& in) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

std::string make_temp_dir(const std::string& tag, const fs::path& base = fs::temp_directory_path()) {
  // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy of the
  // pattern.
  std::string pattern = (base / ("korvel_" + tag + "_XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return buf.data();
}

// Needs p.dir set first. The file names must match those that make_pki_in passes to issue().
void fill_paths(Pki& p) {
  p.ca = p.dir + "/ca.pem";
  p.good_cert = p.dir + "/good.pem";
  p.good_key = p.dir + "/good.key";
  p.wrong_host_cert = p.dir + "/wronghost.pem";
  p.wrong_host_key = p.dir + "/wronghost.key";
  p.foreign_cert = p.dir + "/foreign.pem";
  p.foreign_key = p.dir + "/foreign.key";
}

void make_pki_in(const std::string& dir) {
  const std::string ca_cmd =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign ";
  // Makes a key and a signing request, then has the named CA sign it. The host or address goes in
  // through the extension file at signing, because openssl x509 -req does not carry over
  // extensions from the request by default.
  auto issue = [](const std::string& name, const std::string& ca, const std::string& san) {
    return "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name + ".key -out " + name +
           ".csr -subj /CN=" + name + " && printf 'subjectAltName=" + san +
           "\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > " + name +
           ".ext && openssl x509 -req -in " + name + ".csr -CA " + ca + ".pem -CAkey " + ca +
           ".key -CAcreateserial -days 30 -out " + name + ".pem -extfile " + name + ".ext";
  };
  // The braces put the output of the whole chain into openssl.log, which the exception below
  // quotes, and && stops at the first step that fails.
  std::string cmd = "cd '" + dir + "' && { " + ca_cmd + "-keyout ca.key -out ca.pem -subj '/CN=Korvel Test CA' && " +
                    ca_cmd + "-keyout foreign_ca.key -out foreign_ca.pem -subj '/CN=Somebody Else' && " +
                    issue("good", "ca", "IP:127.0.0.1") + " && " + issue("wronghost", "ca", "DNS:other.example") +
                    " && " + issue("foreign", "foreign_ca", "IP:127.0.0.1") + "; } > openssl.log 2>&1";
  if (run(cmd) != 0)
    throw std::runtime_error("openssl could not make the test certificates: " + slurp(dir + "/openssl.log"));
  // Written last, so its presence means a complete set, and its modification time is the age that
  // make_pki checks.
  spit(dir + "/ready", "1");
}

// The certificates are made once per build folder and shared by every test process for a week; a
// folder is made whole elsewhere and renamed into place, so parallel test processes never see half of one.
void make_pki(Pki& p) {
  const fs::path shared = fs::path(KORVEL_BINARY_DIR) / "test-pki";
  std::error_code ec;
  // A missing marker or a failed time lookup counts as stale. The certificates last 30 days, so a
  // set under a week old has over three weeks left.
  auto fresh = [&] {
    std::error_code e;
    if (!fs::exists(shared / "ready", e)) return false;
    auto age = fs::file_time_type::clock::now() - fs::last_write_time(shared / "ready", e);
    return !e && age < std::chrono::hours(24 * 7);
  };
  if (!fresh()) {
    // Made inside the build folder, not the system's temporary one, because a rename cannot cross
    // file systems.
    std::string made = make_temp_dir("pki", KORVEL_BINARY_DIR);
    make_pki_in(made);
    // Checks freshness again, since another process may have put a new set in place meanwhile. A
    // stale folder has to go first: a rename onto a non-empty directory fails.
    if (fs::exists(shared, ec) && !fresh()) fs::remove_all(shared, ec);
    fs::rename(made, shared, ec);
    if (ec) fs::remove_all(made, ec);  // another test process was quicker
    if (!fresh()) throw std::runtime_error("the test certificates could not be put in place");
  }
  p.dir = shared.string();
  fill_paths(p);
}

}  // namespace

// Made on the first call and kept for the process. If making it throws, the static stays
// uninitialised and the next call tries again.
const Pki& pki() {
  static Pki p = [] {
    Pki made;
    make_pki(made);
    return made;
  }();
  return p;
}

// Header names compare without regard to case, and the first match wins. Equal lengths are checked
// first, so one index is valid for both strings.
std::string Recorded::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < k.size() && same; ++i)
      same = std::tolower((unsigned char)k[i]) == std::tolower((unsigned char)name[i]);
    if (same) return v;
  }
  return {};
}

// A child that cannot be started, or reports no port in time, leaves port_ at 0 and running()
// false, which is why tests assert running(). Failures in making the certificates or the scratch
// folder throw instead.
TlsServer::TlsServer(Cert cert) {
  // A proxy from the environment would take loopback requests elsewhere.
  for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(v);
  const Pki& p = pki();
  dir_ = make_temp_dir("tls");
  write_routes();
  std::string c = cert == Cert::Good ? p.good_cert : cert == Cert::WrongHost ? p.wrong_host_cert : p.foreign_cert;
  std::string k = cert == Cert::Good ? p.good_key : cert == Cert::WrongHost ? p.wrong_host_key : p.foreign_key;
  // Debian's own interpreter when it is there: wrappers around python3 can take a second to start.
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  std::vector<std::string> args = {python,
                                   std::string(KORVEL_SOURCE_DIR) + "/tests/report/tls_server.py",
                                   c,
                                   k,
                                   dir_ + "/routes.json",
                                   dir_ + "/requests.log",
                                   dir_ + "/port"};
  // These pointers borrow the strings in args, which must stay unchanged until the spawn; the list
  // has to end in a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawnp(&pid_, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return;
  }
  // slurp gives an empty text until the port file exists, so this polls every 10 ms and gives up
  // after about 10 s.
  for (int i = 0; i < 1000 && port_ == 0; ++i) {
    std::string text = slurp(dir_ + "/port");
    if (!text.empty())
      port_ = std::atoi(text.c_str());
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TlsServer::~TlsServer() {
  // The check matters: kill with -1 would signal every process this user may signal. Waiting reaps
  // the child before its folder is removed.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// A path already known gets its route replaced, so there is one entry per path.
void TlsServer::route(const std::string& path, const Route& r) {
  for (auto& entry : routes_) {
    if (entry.first == path) {
      entry.second = r;
      write_routes();
      return;
    }
  }
  routes_.emplace_back(path, r);
  write_routes();
}

void TlsServer::write_routes() const {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [path, r] : routes_) {
    nlohmann::json e = {{"status", r.status}, {"body", base64(r.body)}, {"delay", r.delay_s}};
    // Tests whether a cut is set, not its value, so a cut of 0 bytes is still passed on.
    if (r.cut) e["cut"] = *r.cut;
    if (!r.location.empty()) e["location"] = r.location;
    j[path] = e;
  }
  // Written aside and renamed over the old file, so a reader sees either the old routes or the new
  // ones, never half a file.
  spit(dir_ + "/routes.tmp", j.dump());
  fs::rename(dir_ + "/routes.tmp", dir_ + "/routes.json");
}

// One JSON object per line, in log order. A log that does not exist yet gives an empty list; a
// malformed line throws.
std::vector<Recorded> TlsServer::requests() const {
  std::vector<Recorded> out;
  std::istringstream lines(slurp(dir_ + "/requests.log"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    nlohmann::json j = nlohmann::json::parse(line);
    Recorded r;
    r.method = j["method"];
    r.path = j["path"];
    for (const auto& h : j["headers"]) r.headers.emplace_back(h[0], h[1]);
    r.body = unbase64(j["body"]);
    out.push_back(std::move(r));
  }
  return out;
}

int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back. The socket is
  // closed without ever listening; 0 is returned if binding fails.
  a.sin_port = 0;
  socklen_t len = sizeof(a);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// The system completes the connections in the listening queue by itself, so nothing is ever accepted
// and nothing is ever sent.
SilentServer::SilentServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  // The zeroed address asks for any free port. If a step fails, port_ stays 0 and running() is
  // false.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(fd_, 16) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer() {
  if (fd_ >= 0) ::close(fd_);
}

int run(const std::string& command) {
  // std::system returns a wait status, not the exit code, so it has to be unpacked.
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as empty, which the port polling and requests() rely on.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The stream is flushed and closed on return, so write_routes can rename the file straight
// afterwards.
void spit(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}

ScratchDir::ScratchDir(const std::string& tag) : path_(make_temp_dir(tag)) {}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

}  // namespace testing_tls

}  // namespace korvel
