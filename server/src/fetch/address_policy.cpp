/*
 * Turns address text or a socket address into bytes and decides whether a connection to it may be
 * made. Text goes through parse_ip_literal and resolved sockets through address_of; both yield
 * bytes in network order, IPv4 in the first four and IPv6 in sixteen with v6 set.
 * connection_allowed then accepts an exact match from the list of development endpoints, or port
 * 80 or 443 on an address that is_public_address accepts. The range checks work on bytes rather
 * than spelling, so "127.1" and "0x7f.0.0.1" get the same verdict.
 */
#include "server/fetch/address_policy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace brindlow::server::fetch {

namespace {

// One part of a classic IPv4 literal: decimal, octal with a leading 0, or hexadecimal with 0x.
std::optional<std::uint64_t> parse_ipv4_part(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int base = 10;
  // A lone "0" fails the size test in both branches and stays decimal, so it parses as zero
  // instead of becoming an empty octal part.
  if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
    if (part.empty()) return std::nullopt;
  } else if (part.size() > 1 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  // Counted after the prefix is gone. Twelve hexadecimal digits are 48 bits at most, so the value
  // cannot overflow.
  if (part.size() > 12) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, base);
  // from_chars stops at the first character that is not a digit of the base, so the end check is
  // what rejects "1a" or the octal "018".
  if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// Accepts one to four parts. "127.1" gives 127 for the top byte and 1 for the low 24 bits, hence
// 127.0.0.1. An empty part, as in "1..2" or after a trailing dot, fails the whole literal.
std::optional<IpAddress> parse_ipv4(std::string_view text) {
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = text.find('.', start);
    auto part = parse_ipv4_part(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!part) return std::nullopt;
    parts.push_back(*part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
    // Reached only when another dot follows, so a fifth part is refused before it is parsed. The
    // shifts below rely on at most four parts.
    if (parts.size() == 4) return std::nullopt;
  }
  // "a.b.c.d", "a.b.c16", "a.b24", "a32": the last part fills the remaining bytes.
  std::uint64_t value = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] > 255) return std::nullopt;
    value |= parts[i] << (8 * (3 - i));
  }
  // Gives 8 bits for four parts, 16 for three, 24 for two and 32 for one. In "10.1.256" the last
  // part is below 65536, so the result is 10.1.1.0.
  auto last_bits = 8 * (5 - parts.size());
  if (parts.back() >= (std::uint64_t{1} << last_bits)) return std::nullopt;
  value |= parts.back();
  IpAddress address;
  for (int i = 0; i < 4; ++i)
    address.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
  return address;
}

bool in_v4(const IpAddress& a, std::array<std::uint8_t, 4> net, int prefix) {
  std::uint32_t value = (std::uint32_t{a.bytes[0]} << 24) | (std::uint32_t{a.bytes[1]} << 16) |
                        (std::uint32_t{a.bytes[2]} << 8) | a.bytes[3];
  std::uint32_t n =
      (std::uint32_t{net[0]} << 24) | (std::uint32_t{net[1]} << 16) | (std::uint32_t{net[2]} << 8) | net[3];
  // Shifting a 32-bit value by 32 is undefined, so a zero prefix gets its mask directly.
  std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (value & mask) == (n & mask);
}

// Works as a deny list: an address counts as public unless one of these ranges holds it. public_v6
// uses the same table for IPv4 addresses embedded in IPv6 ones.
bool public_v4(const IpAddress& a) {
  const struct {
    std::array<std::uint8_t, 4> net;
    int prefix;
  } refused[] = {
      {{0, 0, 0, 0}, 8},        // "this network"
      {{10, 0, 0, 0}, 8},       // private
      {{100, 64, 0, 0}, 10},    // carrier-grade NAT
      {{127, 0, 0, 0}, 8},      // loopback
      {{169, 254, 0, 0}, 16},   // link-local (cloud metadata lives here)
      {{172, 16, 0, 0}, 12},    // private
      {{192, 0, 0, 0}, 24},     // protocol assignments
      {{192, 0, 2, 0}, 24},     // documentation
      {{192, 88, 99, 0}, 24},   // 6to4 relay anycast
      {{192, 168, 0, 0}, 16},   // private
      {{198, 18, 0, 0}, 15},    // benchmarking
      {{198, 51, 100, 0}, 24},  // documentation
      {{203, 0, 113, 0}, 24},   // documentation
      {{224, 0, 0, 0}, 4},      // multicast
      {{240, 0, 0, 0}, 4},      // reserved, and the broadcast address
  };
  return std::none_of(std::begin(refused), std::end(refused),
                      [&](const auto& r) { return in_v4(a, r.net, r.prefix); });
}

IpAddress v4_from(const IpAddress& a, std::size_t offset) {
  IpAddress v4;
  std::copy_n(a.bytes.begin() + static_cast<std::ptrdiff_t>(offset), 4, v4.bytes.begin());
  return v4;
}

// Compares whole bytes while at least 8 bits remain, then masks the partial one: {0xFC} with 7
// bits uses mask 0xFE, so a first byte of 0xFC or 0xFD matches. The comparison ends with the list,
// even if bits asks for more.
bool starts_with(const IpAddress& a, std::initializer_list<std::uint8_t> prefix, std::size_t bits) {
  std::size_t i = 0;
  for (auto byte : prefix) {
    if (bits >= 8) {
      if (a.bytes[i] != byte) return false;
      bits -= 8;
    } else {
      auto mask = static_cast<std::uint8_t>(0xFF << (8 - bits));
      return (a.bytes[i] & mask) == (byte & mask);
    }
    ++i;
  }
  return true;
}

bool public_v6(const IpAddress& a) {
  bool zero_prefix_96 = std::all_of(a.bytes.begin(), a.bytes.begin() + 12, [](auto b) { return b == 0; });
  if (zero_prefix_96) return false;  // unspecified, loopback and the deprecated IPv4-compatible form
  bool mapped = std::all_of(a.bytes.begin(), a.bytes.begin() + 10, [](auto b) { return b == 0; }) &&
                a.bytes[10] == 0xFF && a.bytes[11] == 0xFF;
  if (mapped) return public_v4(v4_from(a, 12));
  if (starts_with(a, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0}, 96))
    return public_v4(v4_from(a, 12));                                     // NAT64, the well-known /96
  if (starts_with(a, {0x20, 0x02}, 16)) return public_v4(v4_from(a, 2));  // 6to4
  if (starts_with(a, {0x20, 0x01, 0x00, 0x00}, 32)) return false;         // Teredo
  // The list names two bytes, so starts_with compares just those; the all_of below covers bytes 2
  // to 7 and completes the 64 bits.
  if (starts_with(a, {0x01, 0x00}, 64) &&
      std::all_of(a.bytes.begin() + 2, a.bytes.begin() + 8, [](auto b) { return b == 0; }))
    return false;                                                  // discard-only
  if (starts_with(a, {0x20, 0x01, 0x0D, 0xB8}, 32)) return false;  // documentation
  if (starts_with(a, {0x20, 0x01, 0x00}, 23)) return false;        // IETF protocol assignments
  if (starts_with(a, {0xFC}, 7)) return false;                     // unique local
  if (starts_with(a, {0xFE, 0x80}, 10)) return false;              // link-local
  if (starts_with(a, {0xFE, 0xC0}, 10)) return false;              // site-local
  if (starts_with(a, {0xFF}, 8)) return false;                     // multicast
  // Only the global unicast block is in use on the public network.
  return starts_with(a, {0x20}, 3);
}

}  // namespace

std::optional<IpAddress> parse_ip_literal(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  if (text.empty() || text.size() > 64) return std::nullopt;
  if (text.find(':') != std::string_view::npos) {
    // inet_pton needs a terminated string, which a string_view does not promise, and it does not
    // take a zone.
    std::string copy(text);
    // A zone ("fe80::1%eth0") only ever names a link-local address.
    if (auto percent = copy.find('%'); percent != std::string::npos) copy.resize(percent);
    IpAddress address;
    address.v6 = true;
    if (inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) != 1) return std::nullopt;
    return address;
  }
  return parse_ipv4(text);
}

// Copies the structures out with memcpy instead of reading through a cast pointer, which avoids
// alignment and aliasing trouble. The address fields are already in network order, so the bytes
// match what the literal parsers produce.
std::optional<IpAddress> address_of(const sockaddr* address) {
  if (!address) return std::nullopt;
  IpAddress out;
  if (address->sa_family == AF_INET) {
    sockaddr_in v4;
    std::memcpy(&v4, address, sizeof v4);
    std::memcpy(out.bytes.data(), &v4.sin_addr, 4);
    return out;
  }
  if (address->sa_family == AF_INET6) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    out.v6 = true;
    std::memcpy(out.bytes.data(), &v6.sin6_addr, 16);
    return out;
  }
  return std::nullopt;
}

bool is_public_address(const IpAddress& address) {
  return address.v6 ? public_v6(address) : public_v4(address);
}

std::optional<AllowedEndpoint> parse_allowed_endpoint(std::string_view text) {
  // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080".
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto host = text.substr(0, colon);
  auto port_text = text.substr(colon + 1);
  // A bare IPv6 address needs its brackets so the port is unambiguous.
  if (host.find(':') != std::string_view::npos && host.front() != '[') return std::nullopt;
  unsigned port = 0;
  auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The range is checked before the cast to 16 bits, where 65536 would turn into 0.
  if (error != std::errc{} || end != port_text.data() + port_text.size() || port == 0 || port > 65535)
    return std::nullopt;
  auto address = parse_ip_literal(host);
  // Only loopback: the option exists to reach a fixture server on this machine, never another network.
  if (!address) return std::nullopt;
  bool loopback = address->v6 ? *address == *parse_ip_literal("::1") : address->bytes[0] == 127;
  if (!loopback) return std::nullopt;
  return AllowedEndpoint{*address, static_cast<std::uint16_t>(port)};
}

bool connection_allowed(const IpAddress& address, std::uint16_t port,
                        const std::vector<AllowedEndpoint>& dev_allow) {
  for (const auto& allowed : dev_allow)
    if (allowed.address == address && allowed.port == port) return true;
  return (port == 80 || port == 443) && is_public_address(address);
}

std::string to_string(const IpAddress& address) {
  // Large enough for the longest text of either family. It starts zeroed, so a failed conversion
  // returns an empty string.
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
  return text;
}

}  // namespace brindlow::server::fetch
