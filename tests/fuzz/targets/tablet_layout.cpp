// Phone layouts, as tools/tablayouts reads them to lay out their tablet
// variants; a layout it accepts is read back as a layout again.

#include "FuzzTarget.h"

#include "tablayouts/TabletLayout.h"

#include <cstdlib>
#include <string>

TOVIK_FUZZ_TARGET(tablet_layout) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TabletLayoutTool::BaseChain chain;
    std::string base, error, tablet;
    if (!TabletLayoutTool::readPhoneLayout(text, base, chain, error)) return 0;
    if (!TabletLayoutTool::makeTabletLayout(text, chain, tablet, error)) std::abort();
    TabletLayoutTool::BaseChain again;
    if (!TabletLayoutTool::readPhoneLayout(tablet, base, again, error)) std::abort();
    return 0;
}
