/*
 * Sends datagrams to one fixed address from a socket bound to loopback, and receives them on
 * loopback for tests. Each open function makes and binds the socket before it allocates its
 * object, and closes the socket again if a later step fails. The object then owns the descriptor
 * until the matching close function. Addresses and ports are in host order at the interface and in
 * network order inside the socket structures.
 */
#include "platform/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

struct UdpSender {
    int fd;
    sockaddr_in to;
};

bool net_startup() { return true; }
void net_cleanup() {}

UdpSender* udp_open(uint32_t ipv4, uint16_t port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return nullptr;
    int flags = fcntl(fd, F_GETFL, 0);
    // With a full send buffer sendto then fails at once instead of holding up the caller.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // The port stays 0 from the zero initialisation, so bind picks a free one; udp_sender_address
    // can read it back.
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(k_loopback_ipv4);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
        close(fd);
        return nullptr;
    }
    auto* s = new (std::nothrow) UdpSender{fd, {}};
    if (!s) {
        close(fd);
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
    // A datagram goes out whole or not at all, so anything but the full size, -1 included, counts
    // as failure.
    return sendto(s->fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s->to), sizeof s->to) ==
           static_cast<ssize_t>(size);
}

void udp_close(UdpSender* s)
{
    if (!s)
        return;
    close(s->fd);
    delete s;
}

bool udp_sender_address(const UdpSender* s, uint32_t& ipv4, uint16_t& port)
{
    if (!s)
        return false;
    sockaddr_in at{};
    socklen_t len = sizeof at;
    if (getsockname(s->fd, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        return false;
    ipv4 = ntohl(at.sin_addr.s_addr);
    port = ntohs(at.sin_port);
    return true;
}

// [SECTION] Receiver (tests)

struct UdpReceiver {
    int fd;
    uint16_t port;
};

UdpReceiver* udp_receiver_open(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return nullptr;
    int size = 4 << 20; // the sender bursts a whole pass at once; the kernel caps this at its maximum
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(k_loopback_ipv4);
    socklen_t len = sizeof at;
    // getsockname overwrites the requested address with the bound one. This is how a request for
    // port 0 ends up with the real port in UdpReceiver.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        close(fd);
        return nullptr;
    }
    auto* r = new (std::nothrow) UdpReceiver{fd, ntohs(at.sin_port)};
    if (!r)
        close(fd);
    return r;
}

uint16_t udp_receiver_port(const UdpReceiver* r) { return r ? r->port : 0; }

int32_t udp_receive(UdpReceiver* r, void* buffer, size_t capacity, uint32_t timeout_ms)
{
    if (!r)
        return -1;
    pollfd p{r->fd, POLLIN, 0};
    // poll gives 0 on timeout and a negative value on error, and both end as -1. A timeout of
    // UINT32_MAX turns into -1 here, which poll takes as no limit.
    if (poll(&p, 1, static_cast<int>(timeout_ms)) <= 0)
        return -1;
    const ssize_t n = recv(r->fd, buffer, capacity, 0);
    // An empty datagram gives 0, so only a negative result means that nothing was received.
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

void udp_receiver_close(UdpReceiver* r)
{
    if (!r)
        return;
    close(r->fd);
    delete r;
}

} // namespace platform
