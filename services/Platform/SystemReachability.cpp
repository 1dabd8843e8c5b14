/*
 * Judges whether an address or host name can be reached by matching it against a sorted copy of
 * the kernel's route entries. The constructor fills that copy and refresh() swaps it when a new
 * reading differs. Two kinds of background work feed the main queue: the netlink watcher posts
 * calls to refresh(), and resolver blocks post name answers into mHosts. Neither touches mRoutes
 * or mHosts from its own thread, so the two carry no lock. Blocks posted back test a weak copy of
 * mAlive before using the object.
 */
#include "Platform/SystemReachability.h"

#include "Platform/MainQueue.h"
#include "Platform/OperationQueue.h"
#include "Platform/ServiceLog.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/route.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

namespace Tovik {

namespace {

// The offset counts characters, so byte i of an address starts at 2 * i; the caller checks the
// length of the text first.
uint8_t hexByte(const std::string& text, size_t at) {
    return static_cast<uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16));
}

// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ..."
// with addresses as host-order hexadecimal words.
void readIPv4(const std::string& path, std::vector<SystemReachability::Route>& routes) {
    std::ifstream in(path);
    std::string line;
    // The first line holds column titles. When the file cannot be opened, this read and the loop
    // both fail and no routes are added.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refs, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
        unsigned long flagBits = strtoul(flags.c_str(), nullptr, 16);
        if (!(flagBits & RTF_UP) || iface == "lo" || destination.size() != 8 || mask.size() != 8) continue;
        SystemReachability::Route route{false, iface, {}, 0, strtoul(gateway.c_str(), nullptr, 16) != 0};
        uint32_t destinationWord = static_cast<uint32_t>(strtoul(destination.c_str(), nullptr, 16));
        uint32_t maskWord = static_cast<uint32_t>(strtoul(mask.c_str(), nullptr, 16));
        // The kernel prints the network-order word as a host integer, so copying the parsed word's
        // memory restores network order: on a little-endian machine "0000000A" becomes the bytes
        // 0A 00 00 00. The other twelve bytes stay zero, so they never make two IPv4 routes
        // differ.
        memcpy(route.destination.data(), &destinationWord, 4);
        // Counting set bits works in either byte order: "00FFFFFF" has 24, so the prefix is 24.
        route.prefixLength = __builtin_popcount(maskWord);
        routes.push_back(route);
    }
}

// /proc/net/ipv6_route: "dest prefix src srcprefix nexthop metric refs use flags iface".
void readIPv6(const std::string& path, std::vector<SystemReachability::Route>& routes) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, iface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >> flags >> iface))
            continue;
        unsigned long flagBits = strtoul(flags.c_str(), nullptr, 16);
        if (!(flagBits & RTF_UP) || iface == "lo" || destination.size() != 32 || nextHop.size() != 32) continue;
        // The prefix column is hexadecimal, so "40" means 64 bits. A next hop of all zeros means
        // there is no gateway.
        SystemReachability::Route route{true, iface, {}, static_cast<int>(strtol(prefix.c_str(), nullptr, 16)),
                                        nextHop.find_first_not_of('0') != std::string::npos};
        for (size_t i = 0; i < 16; ++i) route.destination[i] = hexByte(destination, 2 * i);
        routes.push_back(route);
    }
}

bool matchesIPv4(const SystemReachability::Route& route, const std::array<uint8_t, 4>& address) {
    uint32_t a = 0, d = 0;
    memcpy(&a, address.data(), 4);
    memcpy(&d, route.destination.data(), 4);
    // Shifting a 32-bit value by 32 is undefined, so a default route gets its zero mask
    // separately. For prefix 24, ~0u << 8 is FFFFFF00, and htonl() puts it in the byte order of
    // the two words compared.
    uint32_t mask = route.prefixLength == 0 ? 0 : htonl(~0u << (32 - route.prefixLength));
    return (a & mask) == (d & mask);
}

}  // namespace

// Covers every field of Route, and equality is built on it, so a field added to Route must be
// added here to count as a change. The metric is not kept, so a new metric alone goes unnoticed.
bool SystemReachability::Route::operator<(const Route& o) const {
    return std::tie(ipv6, interface, destination, prefixLength, viaGateway) <
           std::tie(o.ipv6, o.interface, o.destination, o.prefixLength, o.viaGateway);
}

bool SystemReachability::Route::operator==(const Route& o) const { return !(*this < o) && !(o < *this); }

SystemReachability::SystemReachability(const std::string& procNet, bool watch, MainQueue* mainQueue)
    : ReachabilityProvider(mainQueue), mProcNet(procNet), mResolver(std::make_unique<OperationQueue>(&this->mainQueue())) {
    mRoutes = readRoutes_internal();
    mResolver->setMaxConcurrentOperationCount(2);
    if (!watch) return;
    // The descriptor must exist before the thread starts, because the thread polls it. If it
    // cannot be made, no watcher runs and the routes change only through direct calls to
    // refresh().
    mStopFd = eventfd(0, EFD_CLOEXEC);
    if (mStopFd >= 0) mWatcher = std::thread(&SystemReachability::watch_internal, this);
}

SystemReachability::~SystemReachability() {
    // Answers still on their way to the main queue must find nothing to update.
    mAlive.reset();
    // The write makes mStopFd readable, which wakes the watcher's poll() and ends its loop. The
    // descriptor is closed only after the join, since the thread polls it until then.
    if (mWatcher.joinable()) {
        uint64_t one = 1;
        if (write(mStopFd, &one, sizeof(one)) < 0) ServiceLog::log("SystemReachability", "could not stop the watcher");
        mWatcher.join();
    }
    if (mStopFd >= 0) close(mStopFd);
    mResolver.reset();
}

std::vector<SystemReachability::Route> SystemReachability::readRoutes_internal() const {
    std::vector<Route> routes;
    readIPv4(mProcNet + "/route", routes);
    readIPv6(mProcNet + "/ipv6_route", routes);
    // Sorting keeps refresh() from seeing a change when the kernel merely lists the same routes in
    // another order.
    std::sort(routes.begin(), routes.end());
    return routes;
}

void SystemReachability::refresh() {
    std::vector<Route> routes = readRoutes_internal();
    if (routes == mRoutes) return;
    mRoutes = std::move(routes);
    // A new route may reach a name that did not resolve before, or another address of it.
    for (auto& [hostName, answer] : mHosts)
        if (!answer.resolving) resolve_internal(hostName);
    announceChange();
}

// Returns true even when no default route exists: zero flags are then a definite answer, unlike
// the false of hostFlags(), which means not known yet.
bool SystemReachability::defaultRouteFlags(uint32_t& flags) {
    bool any = std::any_of(mRoutes.begin(), mRoutes.end(), [](const Route& r) { return r.prefixLength == 0; });
    flags = any ? static_cast<uint32_t>(kReachabilityReachable) : 0u;
    return true;
}

// The longest matching prefix wins. With a default route through a gateway (prefix 0) and a local
// network without one (prefix 24), an address inside that network picks 24 and is direct, while
// one outside matches only the default. Loopback is answered first because readIPv4() drops the
// "lo" routes.
uint32_t SystemReachability::flagsForIPv4_internal(const std::array<uint8_t, 4>& address) const {
    if (address[0] == 127) return kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect;
    const Route* best = nullptr;
    for (const Route& route : mRoutes)
        if (!route.ipv6 && matchesIPv4(route, address) && (!best || route.prefixLength > best->prefixLength)) best = &route;
    if (!best) return 0;
    return kReachabilityReachable | (best->viaGateway ? 0u : static_cast<uint32_t>(kReachabilityIsDirect));
}

bool SystemReachability::addressFlags(const std::string& dottedAddress, uint32_t& flags) {
    std::array<uint8_t, 4> address;
    if (inet_pton(AF_INET, dottedAddress.c_str(), address.data()) != 1) return false;
    flags = flagsForIPv4_internal(address);
    return true;
}

bool SystemReachability::hostFlags(const std::string& hostName, uint32_t& flags) {
    auto it = mHosts.find(hostName);
    if (it == mHosts.end()) {
        mHosts[hostName] = HostAnswer();
        resolve_internal(hostName);
        return false;
    }
    HostAnswer& answer = it->second;
    // An expired answer starts one new lookup and is still used below. With an answer from second
    // 100, a query at 130 resolves again; the resolving flag stops further queries from queueing
    // more.
    if (answer.resolved && !answer.resolving && mainQueue().now() - answer.answeredAt >= kAnswerLifetime)
        resolve_internal(hostName);
    if (!answer.resolved) return false;
    flags = 0;
    // When several addresses are reachable, the flags of the last one stand. IPv6 counts only if
    // none was, and then needs just a default IPv6 route, as the addresses themselves are not
    // kept.
    for (const std::string& text : answer.addresses.ipv4) {
        uint32_t one = 0;
        if (addressFlags(text, one) && (one & kReachabilityReachable)) flags = one;
    }
    bool v6Default = std::any_of(mRoutes.begin(), mRoutes.end(), [](const Route& r) { return r.ipv6 && r.prefixLength == 0; });
    if (!flags && answer.addresses.ipv6 && v6Default) flags = kReachabilityReachable;
    return true;
}

bool SystemReachability::systemResolve(const std::string& hostName, HostAddresses& addresses) {
    addrinfo hints = {};
    // Asking for one socket type keeps getaddrinfo() from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0) return false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN];
        if (a->ai_family == AF_INET &&
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof(text)))
            addresses.ipv4.push_back(text);
        if (a->ai_family == AF_INET6) addresses.ipv6 = true;
    }
    freeaddrinfo(found);
    return true;
}

void SystemReachability::resolve_internal(const std::string& hostName) {
    mHosts[hostName].resolving = true;
    std::weak_ptr<bool> alive = mAlive;
    MainQueue* main = &mainQueue();
    // The worker uses its own copy of the resolver, so it never reads the object's members.
    Resolver resolve = mResolve;
    mResolver->addBlock([this, alive, main, hostName, resolve](Operation&) {
        HostAddresses addresses;
        // A failed lookup is stored as an answer without addresses, so hostFlags() then returns
        // true with zero flags until a later lookup succeeds.
        if (!resolve(hostName, addresses)) addresses = HostAddresses();
        main->post([this, alive, main, hostName, addresses] {
            if (alive.expired()) return;
            HostAnswer& answer = mHosts[hostName];
            answer.resolved = true;
            answer.resolving = false;
            answer.answeredAt = main->now();
            answer.addresses = addresses;
            announceChange();
        });
    });
}

void SystemReachability::watch_internal() {
    int sock = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl local = {};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        ServiceLog::log("SystemReachability", "no route notices (%s); status is read once", strerror(errno));
        if (sock >= 0) close(sock);
        return;
    }
    std::weak_ptr<bool> alive = mAlive;
    pollfd fds[2] = {{sock, POLLIN, 0}, {mStopFd, POLLIN, 0}};
    char buffer[8192];
    while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
        // The stop descriptor is tested first, so pending route messages cannot delay the
        // shutdown.
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        // Drain the burst, then have the main thread look once.
        while (recv(sock, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
        }
        // The message contents are ignored; they only signal that the tables should be read again
        // on the main queue.
        mainQueue().post([this, alive] {
            if (!alive.expired()) refresh();
        });
    }
    close(sock);
}

}  // namespace Tovik
