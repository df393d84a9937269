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
    u_long nonblocking = 1;
    ioctlsocket(sock, FIONBIO, &nonblocking);
    auto* s = new (std::nothrow) UdpSender{sock, {}};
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

} // namespace platform
