// Name lookup and address text, the same on BSD sockets and Winsock (getaddrinfo and inet_ntop exist on
// both); only the headers and the wording of a lookup failure differ.
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#endif

#include <cstring>

#include "net/socket.h"

namespace korvel {

namespace netsock {

namespace {

// Turns a host and port into a list of socket addresses, and a stored address back into text.
// resolve strips IPv6 brackets, asks getaddrinfo for TCP addresses and copies the usable results,
// so they outlive the system's list. A failed lookup gives an empty vector with the reason in
// error. address_text puts the brackets back, which keeps the port apart from the colons of an
// IPv6 address.
std::string lookup_error(int rc) {
#if defined(_WIN32)
  return "getaddrinfo: error " + std::to_string(rc);
#else
  // EAI_SYSTEM only says that the reason is in errno, so no other system call may come between
  // getaddrinfo and this.
  return std::string("getaddrinfo: ") + (rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc));
#endif
}

}  // namespace

std::string without_brackets(const std::string& host) {
  // "[::1]" gives "::1" and "[]" gives an empty string; a bracket on one side only stays.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::vector<Address> resolve(const std::string& host, uint16_t port, bool literal_only, std::string& error) {
  std::vector<Address> out;
  if (!startup()) {
    error = "WSAStartup failed";
    return out;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // With AI_NUMERICHOST a host name fails at once instead of starting a DNS query.
  hints.ai_flags = AI_NUMERICSERV | (literal_only ? AI_NUMERICHOST : 0);
  addrinfo* found = nullptr;
  const std::string name = without_brackets(host);
  const std::string service = std::to_string(port);
  int rc = name.empty() ? EAI_NONAME : ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    error = lookup_error(rc);
    return out;
  }
  for (addrinfo* a = found; a; a = a->ai_next) {
    // The length test keeps the memcpy below within Address::bytes.
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(Address::bytes)) continue;
    Address addr;
    std::memcpy(addr.bytes.data(), a->ai_addr, a->ai_addrlen);
    addr.length = static_cast<int>(a->ai_addrlen);
    addr.family = a->ai_family;
    out.push_back(addr);
  }
  ::freeaddrinfo(found);
  if (out.empty()) error = "no IPv4 or IPv6 address";
  return out;
}

std::string address_text(const Address& a) {
  char text[INET6_ADDRSTRLEN] = {};
  // A length too short for the structure falls through to "?", so the copy never takes in bytes
  // that were not filled.
  if (a.family == AF_INET6 && a.length >= static_cast<int>(sizeof(sockaddr_in6))) {
    sockaddr_in6 v6;
    std::memcpy(&v6, a.bytes.data(), sizeof v6);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
  }
  if (a.family == AF_INET && a.length >= static_cast<int>(sizeof(sockaddr_in))) {
    sockaddr_in v4;
    std::memcpy(&v4, a.bytes.data(), sizeof v4);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
  }
  return "?";
}

}  // namespace netsock

}  // namespace korvel
