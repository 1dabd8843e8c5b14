#pragma once

#include <string>
#include <vector>

namespace Tovik {

class DropboxResources;

// What the remote folder's resources report to the view controller.
class DropboxResourcesDelegate {
public:
    virtual ~DropboxResourcesDelegate() {}
    virtual void DropboxResourcesInitSuccess(DropboxResources* resources) = 0;
    virtual void DropboxResourcesInitFailOrCancel(DropboxResources* resources) = 0;
    // names: full remote paths of the folder's matching files and sub-folders.
    virtual void DropboxResourcesGotFiles(const std::vector<std::string>& names, const std::string& directory,
                                          const std::string& extension) = 0;
    virtual void tweakerFileUpdated(const std::string& localPath) = 0;
};

}  // namespace Tovik
