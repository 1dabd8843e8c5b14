// Backlog files as the analytics client reads them back from the user
// folder: a property list that must be an array of request dictionaries.
// Whatever is taken must survive being written as a backlog and read again.

#include "FuzzTarget.h"

#include "Analytics/QXDBacklogManager.h"
#include "Platform/PListBinary.h"

#include <cstdlib>

using Tovik::PList;
using Tovik::PListBinary;
using Tovik::QXDBacklogManager;

TOVIK_FUZZ_TARGET(analytics_backlog) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<PList::Dict> queue;
    if (!QXDBacklogManager::parseBacklog(bytes, queue)) {
        if (!queue.empty()) abort();
        return 0;
    }
    // Compared as written bytes: a NaN read from the input is never equal to itself.
    auto written = [](const std::vector<PList::Dict>& requests) {
        PList::Array items;
        for (const PList::Dict& request : requests) items.push_back(PList::dict(request));
        return PListBinary::write(PList::array(items));
    };
    std::vector<PList::Dict> again;
    if (!QXDBacklogManager::parseBacklog(written(queue), again) || written(again) != written(queue)) abort();
    return 0;
}
