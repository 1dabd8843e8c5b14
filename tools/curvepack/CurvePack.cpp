// curvepack: packs curve XML files into one binary curve collection.
//
//   curvepack [-v 1|2] [-f flags] -o out.bin [name=]curve.xml...
//
// Each curve is stored under the given name, or else under its file name
// without folder and extension. Version 2 flags: 1 quantise to 8 bits, 2 to
// 16 bits, 4 per-curve records (positions and values only); version 1 takes
// no flags. Exits non-zero, writing nothing, when any input is unusable.
#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Math/CurveCollectionWriter.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

struct Options {
    int version = 2;
    unsigned flags = 0;
    std::string output;
    std::vector<std::string> inputs;
};

void usage() {
    std::fprintf(stderr, "usage: curvepack [-v 1|2] [-f flags] -o out.bin [name=]curve.xml...\n");
}

bool parseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "-v" && hasValue) {
            options.version = std::atoi(argv[++i]);
        } else if (argument == "-f" && hasValue) {
            options.flags = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 0));
        } else if (argument == "-o" && hasValue) {
            options.output = argv[++i];
        } else if (!argument.empty() && argument[0] == '-') {
            return false;
        } else {
            options.inputs.push_back(argument);
        }
    }
    return !options.output.empty() && !options.inputs.empty();
}

SharedPtr<Curve> readCurve(const std::string& path) {
    xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (document == nullptr) {
        std::fprintf(stderr, "curvepack: cannot read %s\n", path.c_str());
        return SharedPtr<Curve>();
    }
    SharedPtr<Curve> curve(Curve::loadFromXml(xmlDocGetRootElement(document)));
    xmlFreeDoc(document);
    if (curve.isNull()) std::fprintf(stderr, "curvepack: %s holds no curve\n", path.c_str());
    return curve;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        usage();
        return 2;
    }
    Logger::mMinimalSeverityToLog = Logger::SEV_WARN;
    CurveCollectionWriter writer;
    for (const std::string& input : options.inputs) {
        size_t equals = input.find('=');
        std::string path = equals == std::string::npos ? input : input.substr(equals + 1);
        std::string name = equals == std::string::npos ? StringHelper::removeExtension(StringHelper::removePath(path))
                                                       : input.substr(0, equals);
        SharedPtr<Curve> curve = readCurve(path);
        if (curve.isNull() || !writer.addCurve(name, curve)) return 1;
    }
    if (!writer.writeToFile(options.output, options.version, options.flags)) return 1;
    std::printf("curvepack: %zu curves -> %s (version %d, flags %u)\n", options.inputs.size(), options.output.c_str(),
                options.version, options.version == 2 ? writer.effectiveFlags(options.flags) : 0u);
    return 0;
}
