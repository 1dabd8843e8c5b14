#pragma once

#include "AssetDelivery/DateFormatter.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tovik {

// The shared cache of date formatters, one per format string, made on first
// use and kept. The response cache reads "Date" headers through it from the
// transport's threads, so the map is guarded by a mutex.
class DateFormatterUtil {
public:
    static DateFormatterUtil& sharedFormatter();

    std::shared_ptr<const DateFormatter> formatterForFormat(const std::string& format);
    // False when the text does not match the format.
    bool dateFromString(const std::string& text, const std::string& format, double& seconds);
    std::string stringFromDate(double seconds, const std::string& format);

private:
    std::mutex mMutex;
    std::map<std::string, std::shared_ptr<const DateFormatter>> mFormatters;
};

}  // namespace Tovik
