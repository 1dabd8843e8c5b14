#pragma once

#include <memory>
#include <string>

namespace TestSupport {
class FakeShell;
}

namespace Tovik {

// Until the view controller's message bridge answers the engine, the program
// registers the test kit's fake shell right after the forwarder, answering the
// main menu's database requests on the real paths: 1027 copies the shipped
// database to the user's Library on first run and replies 1028 with no update
// steps; 1031 opens the user's copy as database 1000.
class StandInShell {
public:
    StandInShell(const std::string& userDatabase, const std::string& shippedDatabase);
    ~StandInShell();

    TestSupport::FakeShell& shell() { return *mShell; }

private:
    std::unique_ptr<TestSupport::FakeShell> mShell;
};

}  // namespace Tovik
