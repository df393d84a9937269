// The UDP sender against a real receiver on 127.0.0.1: where its socket is bound, and that its
// datagrams arrive.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/udp.h"

TEST(Udp, SenderIsBoundToLoopbackBeforeItsFirstSend)
{
    ASSERT_TRUE(platform::net_startup());
    platform::UdpReceiver* receiver = platform::udp_receiver_open();
    ASSERT_NE(receiver, nullptr);
    platform::UdpSender* sender = platform::udp_open(platform::k_loopback_ipv4, platform::udp_receiver_port(receiver));
    ASSERT_NE(sender, nullptr);

    // Not bound by the first send to every interface: bound to loopback from the start.
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    ASSERT_TRUE(platform::udp_sender_address(sender, ipv4, port));
    EXPECT_EQ(ipv4, platform::k_loopback_ipv4);
    EXPECT_NE(port, 0);

    const char datagram[] = "VEZO-test";
    ASSERT_TRUE(platform::udp_send(sender, datagram, sizeof datagram));
    char buffer[64] = {};
    ASSERT_EQ(platform::udp_receive(receiver, buffer, sizeof buffer, 2000), static_cast<int32_t>(sizeof datagram));
    EXPECT_EQ(std::memcmp(buffer, datagram, sizeof datagram), 0);
    uint16_t after = 0;
    ASSERT_TRUE(platform::udp_sender_address(sender, ipv4, after));
    EXPECT_EQ(ipv4, platform::k_loopback_ipv4);
    EXPECT_EQ(after, port);

    platform::udp_close(sender);
    platform::udp_receiver_close(receiver);
    platform::net_cleanup();
}
