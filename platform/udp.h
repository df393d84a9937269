// A non-blocking IPv4 UDP sender: fire and forget. And a small receiver on 127.0.0.1 for tests that
// play the companion program.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Network start-up and shutdown (WSAStartup 2.2 / WSACleanup on Windows; nothing elsewhere).
bool net_startup();
void net_cleanup();

struct UdpSender;
// Null when no socket can be made. The socket is bound to 127.0.0.1 (a free port) before anything is
// sent, so it is never reachable from another machine.
UdpSender* udp_open(uint32_t ipv4, uint16_t port); // ipv4 in host order, e.g. 0x7F000001
// True when the datagram was handed to the system; a full socket buffer loses it.
bool udp_send(UdpSender* sender, const void* data, size_t size);
void udp_close(UdpSender* sender);
// The address the sender's socket is bound to (host order); false when it cannot be read.
bool udp_sender_address(const UdpSender* sender, uint32_t& ipv4, uint16_t& port);

constexpr uint32_t k_loopback_ipv4 = 0x7F000001u;

struct UdpReceiver;
// Bound to 127.0.0.1 on the port (0: a free one), with a large receive buffer. Null when that fails.
UdpReceiver* udp_receiver_open(uint16_t port = 0);
uint16_t udp_receiver_port(const UdpReceiver* receiver);
// One datagram into buffer (cut at capacity): its size, or -1 when none arrived within timeout_ms.
int32_t udp_receive(UdpReceiver* receiver, void* buffer, size_t capacity, uint32_t timeout_ms);
void udp_receiver_close(UdpReceiver* receiver);

} // namespace platform
