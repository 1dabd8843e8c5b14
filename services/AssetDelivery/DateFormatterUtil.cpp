/*
 * Hands both conversions to a formatter looked up by its pattern, so each pattern is built once
 * and then shared.
 */
#include "AssetDelivery/DateFormatterUtil.h"

namespace Tovik {

DateFormatterUtil& DateFormatterUtil::sharedFormatter() {
    static DateFormatterUtil shared;
    return shared;
}

std::shared_ptr<const DateFormatter> DateFormatterUtil::formatterForFormat(const std::string& format) {
    std::lock_guard<std::mutex> lock(mMutex);
    // A new pattern gets an empty pointer here, filled before the lock is released, so threads
    // asking together receive the same formatter.
    std::shared_ptr<const DateFormatter>& formatter = mFormatters[format];
    if (!formatter) formatter = std::make_shared<DateFormatter>(format);
    return formatter;
}

bool DateFormatterUtil::dateFromString(const std::string& text, const std::string& format, double& seconds) {
    return formatterForFormat(format)->dateFromString(text, seconds);
}

std::string DateFormatterUtil::stringFromDate(double seconds, const std::string& format) {
    return formatterForFormat(format)->stringFromDate(seconds);
}

}  // namespace Tovik
