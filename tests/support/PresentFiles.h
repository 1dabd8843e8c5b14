#pragma once

// Header-only, like the stand-in screens: it needs nothing but the engine's
// file manager.

#include "IO/FileManager.h"

#include <set>
#include <string>

namespace TestSupport {

// A file handler that answers "present" for the content paths it is given
// and passes every other question, and every read, on to the handlers after
// it. For code that only asks whether a file exists (the story shows), so a
// test need not write the file. Registers itself at the priority given
// (before the standard file system's 50) and leaves when it goes.
//
//   TestSupport::PresentFiles files(1);
//   files.mPresent = {"/Tovik/Payoffs/zorb_payoff_3.puppetshow"};
class PresentFiles : public Quendal::FileManager::FileHandler {
public:
    explicit PresentFiles(int priority) { Quendal::FileManager::getInstancePtr()->addFileHandler(priority, this); }
    ~PresentFiles() override { Quendal::FileManager::getInstancePtr()->removeFileHandler(this); }
    PresentFiles(const PresentFiles&) = delete;
    PresentFiles& operator=(const PresentFiles&) = delete;

    void fileExists(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                    const Quendal::PropertyList& userData) override {
        Quendal::FileManager* files = Quendal::FileManager::getInstancePtr();
        if (mPresent.count(path) == 0) {
            files->_existFail(path, this, done, userData);
            return;
        }
        files->_existSuccess(path, this);
        if (done.isNull()) return;
        Quendal::FileManager::FileExistsCallbackParameters answer(path, true, path, getName(), &userData);
        done->invoke(&answer);
    }
    void readFile(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                  const Quendal::PropertyList& userData) override {
        Quendal::FileManager::getInstancePtr()->_readFail(path, this, done, userData);
    }
    std::string getName() const override { return "present"; }

    std::set<std::string> mPresent;
};

}  // namespace TestSupport
