#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace brindlow::server::fetch {

// An IPv4 or IPv6 address in network byte order (IPv4 uses the first four bytes).
struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const IpAddress&) const = default;
};

// Parses an address literal the way the system resolver would accept it as a host name: dotted IPv4 in
// any of its historic forms ("127.1", "2130706433", "0177.0.0.1", "0x7f.0.0.1") and IPv6 with or
// without brackets. Anything else (a real host name) is nothing.
std::optional<IpAddress> parse_ip_literal(std::string_view text);

std::optional<IpAddress> address_of(const sockaddr* address);

// True only for globally routable unicast addresses. Loopback, private, carrier-grade NAT, link-local,
// multicast, broadcast, documentation, benchmarking and reserved ranges are refused, as are IPv6
// unique-local, site-local, discard and the forms that embed an IPv4 address (mapped, compatible,
// NAT64, 6to4, Teredo) whenever the embedded address is refused.
bool is_public_address(const IpAddress& address);

// A loopback address and port the test build may fetch from (`--dev-fetch-allow 127.0.0.1:PORT`).
struct AllowedEndpoint {
  IpAddress address;
  std::uint16_t port = 0;
};

std::optional<AllowedEndpoint> parse_allowed_endpoint(std::string_view text);

// Whether the fetchers may open a connection to this address and port: a public address on 80 or 443,
// or an endpoint on the development allow-list.
bool connection_allowed(const IpAddress& address, std::uint16_t port,
                        const std::vector<AllowedEndpoint>& dev_allow);

std::string to_string(const IpAddress& address);

}  // namespace brindlow::server::fetch
