// The interface list and the computer's name on Linux and the other POSIX systems.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/local_net.h"

namespace korvel {

std::vector<LocalInterface> system_ipv4_interfaces() {
  std::vector<LocalInterface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i != nullptr && out.size() < 64; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in addr{};
    std::memcpy(&addr, i->ifa_addr, sizeof addr);
    sockaddr_in mask{};
    // Without a netmask the mask stays 0, which lan_broadcast_addresses turns into
    // 255.255.255.255.
    if (i->ifa_netmask != nullptr) std::memcpy(&mask, i->ifa_netmask, sizeof mask);
    out.push_back({ntohl(addr.sin_addr.s_addr), ntohl(mask.sin_addr.s_addr)});
  }
  freeifaddrs(list);
  return out;
}

std::string computer_name() {
  char name[256] = {};
  // The last byte is held back and stays zero, so the name is terminated even if a long one is cut
  // short.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace korvel
