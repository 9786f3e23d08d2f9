// The interface list and the computer's name on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <vector>

#include "net/local_net.h"

namespace korvel {

std::vector<LocalInterface> system_ipv4_interfaces() {
  std::vector<LocalInterface> out;
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buf;
  // Starting from the overflow code lets the loop run its first attempt. On overflow the call
  // writes the needed size into `size`, and the next attempt allocates that much.
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the two calls; a few tries settle it.
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buf.assign(size, 0);
    rc = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  }
  if (rc != NO_ERROR) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a != nullptr; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp) continue;
    // The cap of 64 is tested here only; once it is reached, the remaining adapters are walked but
    // add nothing.
    for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr && out.size() < 64; u = u->Next) {
      const SOCKADDR* sa = u->Address.lpSockaddr;
      if (sa == nullptr || sa->sa_family != AF_INET) continue;
      sockaddr_in in{};
      std::memcpy(&in, sa, sizeof in);
      // A prefix above 32 would make the subtraction below wrap around, so it is cut to 32, which
      // gives a full mask.
      const unsigned prefix = u->OnLinkPrefixLength > 32 ? 32u : u->OnLinkPrefixLength;
      const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
      out.push_back({ntohl(in.sin_addr.s_addr), mask});
    }
  }
  return out;
}

std::string computer_name() {
  wchar_t name[256] = {};
  // On success n becomes the length without the terminator, which is what the conversion below
  // needs.
  DWORD n = 255;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &n) || n == 0) return {};
  // The first call only measures. Because n is passed instead of -1, no terminator is counted and
  // the string gets exactly the bytes of the name.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace korvel
