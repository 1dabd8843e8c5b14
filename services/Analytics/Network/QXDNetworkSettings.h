#pragma once

#include <cstdint>
#include <string>

namespace Tovik {

// What the shell's settings tell the analytics client's network layer.
// Filled at start-up; read by any thread afterwards. The obscuring key's
// values are secrets of the build: never log them.
struct QXDNetworkSettings {
    // The host the background traffic of QXDDownloadHelper asks; empty: no
    // traffic thread is ever started.
    std::string trafficHost;
    // The 20-byte table the obscuring key is taken from, and the 20-bit mask
    // of the positions left out (bit i marks position i); four are left out,
    // giving the 16-byte AES key. The committed values are stand-ins; a
    // release build's settings carry its own.
    std::string obscuringTable = "TovikDummyObscure20!";
    uint32_t obscuringMask = 0x20421;
    // The most backend transfers that run at once; the rest wait their turn
    // in order. A flush or a restored backlog may start hundreds together, and
    // each running transfer holds a thread and a connection.
    int maxConnections = 4;

    static QXDNetworkSettings shared();
    static void setShared(const QXDNetworkSettings& settings);
};

}  // namespace Tovik
