// A real HTTP(S) peer for the link tests: tools/companion_server.py, started once by ctest as a
// controller (its port in the file named by QEL_TEST_SERVER_PORT_FILE); each test gets a server of
// its own on a free port of 127.0.0.1 and steers it through its control paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/http.h"

struct TestServer {
    uint16_t port = 0;
    bool tls = false;

    // A fresh server (HTTPS with the controller's self-signed certificate when `tls`); port 0 when the
    // controller cannot be reached.
    static TestServer start(bool tls = false);
    // The controller's certificate file (PEM), as a path the running build can open.
    static std::string certificate_path();

    // The endpoint a client uses to reach this server (the certificate as its trust file for TLS).
    platform::HttpEndpoint endpoint() const;
    bool set_mode(const char* mode); // "text", "stall", "500", "big", "close"
    bool set_body(const std::string& body, const std::string& path_prefix = "");
    bool set_status(int32_t status, const std::string& path_prefix);
    // Every request so far (controls left out), raw bytes as received.
    std::vector<std::string> requests() const;
    void stop();
};
