#pragma once

#include "RemoteFolderClient.h"

#include <string>

namespace Tovik {

// The remote folder of the developer tools on Linux: a folder of this machine
// (--dev-remote DIR) stands for the remote root, so "/<root>/Content/Tovik/x"
// is DIR/Content/Tovik/x. Linked while DIR is a readable folder.
//
// Nothing in a remote path is trusted: it must lie under the root, ".."
// segments are refused, and the resolved file (links followed) must still
// lie inside DIR; a refusal is logged and answered as the matching failure.
// A download copies into the caller's file; an upload writes a temporary
// file beside its destination and renames it over, so a reader never sees
// half a file; the new file gets the mode the process's umask gives. A
// folder that cannot be listed fails its metadata rather than answer half.
//
// Every answer arrives inside the call: a local folder has nothing to wait
// for, and the engine's readers need their file before readFile returns.
class LocalDirRemoteFolder : public RemoteFolderClient {
public:
    LocalDirRemoteFolder(const std::string& folder, const std::string& rootPath);

    void setDelegate(RemoteFolderClientDelegate* delegate) override { mDelegate = delegate; }
    bool isLinked() const override { return mLinked; }
    void startLinking() override;
    bool handleOpenURL(const std::string&) override { return false; }
    void unlinkAll() override { mLinked = false; }

    void loadMetadata(const std::string& path) override;
    void loadFile(const std::string& path, const std::string& localPath) override;
    void uploadFile(const std::string& localPath, const std::string& folder, const std::string& name) override;

    // The local file a remote path stands for, when it may be reached: under
    // the root, no ".." segment, and inside the folder once links are
    // followed (the file itself need not exist). False, with reason, otherwise.
    bool resolve(const std::string& remotePath, std::string* localPath, std::string* reason) const;

private:
    std::string mFolder;  // canonical
    std::string mRootPath;
    bool mLinked = false;
    RemoteFolderClientDelegate* mDelegate = nullptr;
};

}  // namespace Tovik
