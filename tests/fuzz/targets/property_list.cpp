// Property lists as the service clients read downloaded and cached ones:
// either file form, told apart by the binary magic. Whatever is accepted is
// written back in both forms and must read back equal; a date read from the
// XML form, which keeps whole seconds, is written as it was read.

#include "FuzzTarget.h"

#include "Platform/PList.h"
#include "Platform/PListBinary.h"
#include "Platform/PListXML.h"

#include <cmath>

using Tovik::PList;

namespace {

// NaN never equals itself, so a value holding one cannot be compared after a round trip.
bool hasNaN(const PList& value) {
    if (value.is(PList::Type::Real) && std::isnan(value.realValue())) return true;
    if (value.is(PList::Type::Date) && std::isnan(value.dateValue())) return true;
    for (const PList& item : value.arrayValue())
        if (hasNaN(item)) return true;
    for (const auto& entry : value.dictValue())
        if (hasNaN(entry.second)) return true;
    return false;
}

// Every date the XML reader took is one the XML writer writes as it was
// read: it reads back as the same date.
bool datesWriteAsRead(const PList& value) {
    if (value.is(PList::Type::Date)) {
        double again = 0.0;
        return Tovik::PListXML::parseDate(Tovik::PListXML::dateText(value.dateValue()), again) &&
               again == value.dateValue();
    }
    for (const PList& item : value.arrayValue())
        if (!datesWriteAsRead(item)) return false;
    for (const auto& entry : value.dictValue())
        if (!datesWriteAsRead(entry.second)) return false;
    return true;
}

}  // namespace

TOVIK_FUZZ_TARGET(property_list) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PList value;
    if (!PList::read(bytes, value)) return 0;
    if (!Tovik::PListBinary::looksBinary(bytes) && !datesWriteAsRead(value)) __builtin_trap();
    PList back;
    if (!Tovik::PListBinary::read(Tovik::PListBinary::write(value), back)) __builtin_trap();
    if (!hasNaN(value) && !(back == value)) __builtin_trap();
    // The XML form keeps dates to whole seconds and text as XML allows, so
    // it is only required to read back.
    if (!Tovik::PListXML::read(Tovik::PListXML::write(value), back)) __builtin_trap();
    return 0;
}
