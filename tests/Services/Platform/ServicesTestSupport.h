#pragma once

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace TestSupport {

inline std::string readFixture(const std::string& relative) {
    std::ifstream in(std::string(TOVIK_TEST_FIXTURES) + "/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Bytes of a repeating pattern that shows a lost or doubled chunk.
inline std::string patternBody(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7) % 26);
    return body;
}

// A cpp-httplib server on 127.0.0.1 with a port of the system's choosing,
// listening on its own thread from construction until destruction. Routes
// are added before start().
class LoopbackServer {
public:
    httplib::Server server;

    // A handler that answers after the client gave up writes to a closed
    // socket; that must fail the write, not end the test program.
    LoopbackServer() { signal(SIGPIPE, SIG_IGN); }
    ~LoopbackServer() { stop(); }

    void start() {
        mPort = server.bind_to_any_port("127.0.0.1");
        // The socket already listens, so requests made before the accept
        // loop starts wait in its backlog.
        mThread = std::thread([this] { server.listen_after_bind(); });
        // A stop() before the accept loop runs would be missed and the join
        // would wait for ever, so a test that ends at once must wait here.
        for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void stop() {
        if (!mThread.joinable()) return;
        server.stop();
        mThread.join();
    }
    int port() const { return mPort; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

private:
    int mPort = 0;
    std::thread mThread;
};

}  // namespace TestSupport
