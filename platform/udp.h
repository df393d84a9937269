// A non-blocking IPv4 UDP sender: fire and forget.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Network start-up and shutdown (WSAStartup 2.2 / WSACleanup on Windows; nothing elsewhere).
bool net_startup();
void net_cleanup();

struct UdpSender;
// Null when no socket can be made.
UdpSender* udp_open(uint32_t ipv4, uint16_t port); // ipv4 in host order, e.g. 0x7F000001
// True when the datagram was handed to the system; a full socket buffer loses it.
bool udp_send(UdpSender* sender, const void* data, size_t size);
void udp_close(UdpSender* sender);

constexpr uint32_t k_loopback_ipv4 = 0x7F000001u;

} // namespace platform
