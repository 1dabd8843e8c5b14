#pragma once

namespace Tovik {

// A one-off connectivity question about the IPv4 zero address, asked of the
// services' reachability provider. Nothing in the game asks it.
class NetworkAvailability {
public:
    // Reachable, and either needing no connection, or one brought up on
    // demand without the user, or over the carrier's network.
    static bool hasConnectivity();
};

}  // namespace Tovik
