// Property lists as the service clients read downloaded and cached ones:
// either file form, told apart by the binary magic. Whatever is accepted is
// written back in both forms and must read back equal.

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

}  // namespace

TOVIK_FUZZ_TARGET(property_list) {
    PList value;
    if (!PList::read(std::string(reinterpret_cast<const char*>(data), size), value)) return 0;
    PList back;
    if (!Tovik::PListBinary::read(Tovik::PListBinary::write(value), back)) __builtin_trap();
    if (!hasNaN(value) && !(back == value)) __builtin_trap();
    // The XML form keeps dates to whole seconds and text as XML allows, so
    // it is only required to read back.
    if (!Tovik::PListXML::read(Tovik::PListXML::write(value), back)) __builtin_trap();
    return 0;
}
