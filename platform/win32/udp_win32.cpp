/*
 * Sends UDP datagrams to one fixed IPv4 destination from a loopback-bound socket, and receives
 * them on loopback for tests. net_startup has to succeed before a socket can be opened, and
 * net_cleanup balances it. Each open function returns a heap object that owns its socket until the
 * matching close; addresses and ports are in host order at the interface and in network order
 * inside sockaddr_in.
 */
#include "platform/udp.h"

#include <new>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

struct UdpSender {
    SOCKET sock;
    sockaddr_in to;
};

bool net_startup()
{
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void net_cleanup() { WSACleanup(); }

UdpSender* udp_open(uint32_t ipv4, uint16_t port)
{
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock == INVALID_SOCKET)
        return nullptr;
    // With a non-blocking socket a full send buffer makes udp_send return false instead of
    // stalling the caller.
    u_long nonblocking = 1;
    ioctlsocket(sock, FIONBIO, &nonblocking);
    // Without a bind of its own, the first sendto binds the socket to every interface.
    sockaddr_in self{};
    // sin_port stays 0, so bind picks a free port, which udp_sender_address can read back.
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(k_loopback_ipv4);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
        closesocket(sock);
        return nullptr;
    }
    auto* s = new (std::nothrow) UdpSender{sock, {}};
    // Until the object exists nothing else owns the socket, so it is closed here by hand.
    if (!s) {
        closesocket(sock);
        return nullptr;
    }
    s->to.sin_family = AF_INET;
    s->to.sin_port = htons(port);
    s->to.sin_addr.s_addr = htonl(ipv4);
    return s;
}

bool udp_send(UdpSender* s, const void* data, size_t size)
{
    if (!s)
        return false;
    // A datagram is sent whole or not at all, so any result other than size, including
    // SOCKET_ERROR, counts as not sent.
    return sendto(s->sock, static_cast<const char*>(data), static_cast<int>(size), 0,
                  reinterpret_cast<const sockaddr*>(&s->to), sizeof s->to) == static_cast<int>(size);
}

void udp_close(UdpSender* s)
{
    if (!s)
        return;
    closesocket(s->sock);
    delete s;
}

bool udp_sender_address(const UdpSender* s, uint32_t& ipv4, uint16_t& port)
{
    if (!s)
        return false;
    sockaddr_in at{};
    int len = sizeof at;
    if (getsockname(s->sock, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        return false;
    ipv4 = ntohl(at.sin_addr.s_addr);
    port = ntohs(at.sin_port);
    return true;
}

// [SECTION] Receiver (tests)

struct UdpReceiver {
    SOCKET sock;
    uint16_t port;
};

UdpReceiver* udp_receiver_open(uint16_t port)
{
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock == INVALID_SOCKET)
        return nullptr;
    int size = 4 << 20; // the sender bursts a whole pass at once
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(k_loopback_ipv4);
    int len = sizeof at;
    // getsockname overwrites at with the bound address, so a requested port of 0 ends up as the
    // port the system chose.
    if (bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        closesocket(sock);
        return nullptr;
    }
    auto* r = new (std::nothrow) UdpReceiver{sock, ntohs(at.sin_port)};
    if (!r)
        closesocket(sock);
    return r;
}

uint16_t udp_receiver_port(const UdpReceiver* r) { return r ? r->port : 0; }

int32_t udp_receive(UdpReceiver* r, void* buffer, size_t capacity, uint32_t timeout_ms)
{
    if (!r)
        return -1;
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(r->sock, &read_set);
    // 1500 ms becomes 1 second and 500000 microseconds; tv_usec has to stay below one million.
    timeval wait{static_cast<long>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000};
    // Windows ignores the first argument. A result of 0 is a timeout and a negative one an error;
    // callers see -1 for both.
    if (select(0, &read_set, nullptr, nullptr, &wait) <= 0)
        return -1;
    const int n = recv(r->sock, static_cast<char*>(buffer), static_cast<int>(capacity), 0);
    // 0 is a valid empty datagram, distinct from -1. A datagram larger than capacity makes recv
    // fail, so it also yields -1.
    return n < 0 ? -1 : n;
}

void udp_receiver_close(UdpReceiver* r)
{
    if (!r)
        return;
    closesocket(r->sock);
    delete r;
}

} // namespace platform
