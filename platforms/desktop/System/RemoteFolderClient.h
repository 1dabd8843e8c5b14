#pragma once

#include <string>
#include <vector>

namespace Tovik {

// One entry of the remote folder as the metadata request answers it.
struct RemoteMetadata {
    std::string path;  // full remote path ("/<root>/Content/Tovik/Levels")
    bool isDirectory = false;
    double modified = 0.0;  // seconds since the epoch
    // A directory's direct entries, each with its own full path; their own
    // children are not filled.
    std::vector<RemoteMetadata> children;
};

// What a cloud-folder client reports. A backend may answer inside the call
// that asked or on a later turn of the main queue; the receiver must not care.
class RemoteFolderClientDelegate {
public:
    virtual ~RemoteFolderClientDelegate() {}
    virtual void remoteSignInFailed(const std::string& error) = 0;
    virtual void remoteMetadataLoaded(const RemoteMetadata& metadata) = 0;
    virtual void remoteMetadataFailed(const std::string& path, const std::string& error) = 0;
    virtual void remoteFileLoaded(const std::string& localPath) = 0;
    virtual void remoteFileFailed(const std::string& remotePath, const std::string& localPath,
                                  const std::string& error) = 0;
    virtual void remoteUploadFinished(const std::string& remotePath, const std::string& localPath) = 0;
    virtual void remoteUploadFailed(const std::string& error) = 0;
};

// The developer tools' cloud folder, as the remote file handler uses it: a
// link that is there or not, metadata of a path, a download into a local
// file and an upload into a folder. Remote paths are absolute ("/" + the
// application's id + the rest); the backend decides what they may reach.
//
// Two backends: LocalDirRemoteFolder, a folder of this machine standing for
// the remote root, and the tests' own, which answers on a later tick.
class RemoteFolderClient {
public:
    virtual ~RemoteFolderClient() {}

    virtual void setDelegate(RemoteFolderClientDelegate* delegate) = 0;
    virtual bool isLinked() const = 0;
    // Starts the client's own sign-in; the answer reaches the delegate (a
    // backend with no sign-in of its own reports remoteSignInFailed).
    virtual void startLinking() = 0;
    // True when the URL finished a sign-in of this client.
    virtual bool handleOpenURL(const std::string& url) = 0;
    virtual void unlinkAll() = 0;

    virtual void loadMetadata(const std::string& path) = 0;
    // Writes the remote file into localPath, which the caller has made.
    virtual void loadFile(const std::string& path, const std::string& localPath) = 0;
    virtual void uploadFile(const std::string& localPath, const std::string& folder, const std::string& name) = 0;
};

}  // namespace Tovik
