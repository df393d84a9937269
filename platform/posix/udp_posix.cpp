#include "platform/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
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

} // namespace platform
