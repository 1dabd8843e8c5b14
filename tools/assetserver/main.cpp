// assetserver: a loopback asset-delivery service for trying the game's
// downloadable content by hand. It makes its archives at start-up and serves
// the service's listing and downloads on 127.0.0.1, printing each request.
//
//   assetserver [--port N] [--content DIR]
//
// --port: the port to listen on (default 8765; 0: any free one, printed on
// the first line). --content: the game's content
// folder, from which the story pack takes one of our villain levels (default
// the source tree's content/ beside this program's sources).
//
// Three applications are listed, one per client of the game:
//   "splorvik-v5"          "hd-main": a 2 MiB archive with "archive_desc.xml"
//                          and a padding file under "Content/Tovik/HD/";
//   "splorvik-v4-zorbiap"  "zorbiap": story pack 1001, a level and the pack's
//                          script "update_db_zorb_iap.sql" (one PlayerData row);
//   "splorvik-v4-vo"       "LocalizedVO-fr": a French voice clip (a short tone).
// Any other application lists nothing. Point the game at it with
//   tovik --asset-root http://127.0.0.1:8765/vosk/api/

#include "common/TempFolder.h"

#include <httplib.h>
#include <minizip/zip.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Member {
    std::string name;
    std::string data;
    bool deflate;
};

struct Asset {
    std::string app;
    std::string name;
    std::string fileName;
    std::string body;
    int64_t unpacked = 0;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string zipOf(const std::vector<Member>& members) {
    const ToolTemp::Folder folder("assetserver");
    if (folder.path().empty()) return std::string();
    const std::string path = folder.path() + "/archive.zip";
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr) return std::string();
    bool ok = true;
    for (const Member& m : members) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof(info));
        ok = ok && zipOpenNewFileInZip64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         m.deflate ? Z_DEFLATED : 0, m.deflate ? Z_DEFAULT_COMPRESSION : 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, m.data.data(), static_cast<unsigned>(m.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    return ok ? readAll(path) : std::string();
}

// A 16-bit mono WAV of a short falling tone.
std::string toneWav() {
    const int rate = 16000, count = rate / 2;
    std::string samples;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double envelope = 1.0 - double(i) / count;
        const int16_t v = int16_t(9000.0 * envelope * std::sin(2.0 * M_PI * (660.0 - 220.0 * t) * t));
        samples.push_back(char(v & 0xff));
        samples.push_back(char((v >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(uint32_t(36 + samples.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(samples.size())) + samples;
}

std::vector<Asset> makeAssets(const std::string& content) {
    std::vector<Asset> assets;
    // The main content: exactly 2 MiB, so the game offers it before downloading.
    const std::string description =
        "<?xml version=\"1.0\"?>\n<ArchiveDescription>\n  <Files/>\n</ArchiveDescription>\n";
    const size_t target = 2 * 1048576;
    const size_t overhead = zipOf({{"archive_desc.xml", description, false}, {"Content/Tovik/HD/sharper.bin", "", false}}).size();
    assets.push_back({.app = "splorvik-v5",
                      .name = "hd-main",
                      .fileName = "hd-main.zip",
                      .body = zipOf({{"archive_desc.xml", description, false},
                                     {"Content/Tovik/HD/sharper.bin", std::string(target - overhead, 'h'), false}}),
                      .unpacked = 4 * int64_t(target)});
    // Story pack 1001: one of our villain levels and the pack's database row.
    const std::string level = content + "/Tovik/Levels/zorb_twin_pools";
    // Once: a second copy of the row, from the pack downloaded again, would
    // be refused as a change to a row the player's database held.
    const std::string script =
        "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) "
        "SELECT 'ZorbPackContentInstalled', 1, '' "
        "WHERE NOT EXISTS (SELECT 1 FROM PlayerData WHERE EventName = 'ZorbPackContentInstalled');\n";
    const std::string pack = zipOf({{"Content/", "", false},
                                    {"Content/Tovik/Levels/zorb_pack_pools.png", readAll(level + ".png"), true},
                                    {"Content/Tovik/Levels/zorb_pack_pools.xml", readAll(level + ".xml"), true},
                                    {"Content/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql", script, true}});
    assets.push_back({.app = "splorvik-v4-zorbiap", .name = "zorbiap", .fileName = "zorbiapcontent.zip", .body = pack,
                      .unpacked = 4 * int64_t(pack.size()) + 1048576});
    const std::string voice = zipOf({{"Content/Tovik/Audio/VO/Localized/hello.wav", toneWav(), true}});
    assets.push_back({.app = "splorvik-v4-vo", .name = "LocalizedVO-fr", .fileName = "LocalizedVO-fr.zip", .body = voice,
                      .unpacked = 4 * int64_t(voice.size()) + 65536});
    return assets;
}

std::string listing(const std::vector<Asset>& assets, const std::string& app) {
    std::string data;
    for (const Asset& a : assets) {
        if (a.app != app) continue;
        if (!data.empty()) data += ",";
        data += "{\"asset\":\"" + a.name + "\",\"fileName\":\"" + a.fileName + "\",\"assetVersion\":\"1.0\",\"fileSize\":" +
                std::to_string(a.body.size()) + ",\"fileSizeUncompressed\":" + std::to_string(a.unpacked) + "}";
    }
    return "{\"result\":{\"data\":[" + data + "]}}";
}

// The path segment after marker ("listassets/"), up to the next "/".
std::string segmentAfter(const std::string& path, const std::string& marker, size_t* end = nullptr) {
    const size_t at = path.find(marker);
    if (at == std::string::npos) return std::string();
    const size_t start = at + marker.size();
    const size_t stop = path.find('/', start);
    if (end != nullptr) *end = stop;
    return path.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8765;
    std::string content = TOVIK_SOURCE_CONTENT;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0) {
            char* end = nullptr;
            const long value = std::strtol(argv[i + 1], &end, 10);
            port = (*argv[i + 1] != '\0' && *end == '\0' && value >= 0 && value <= 65535) ? int(value) : -1;
        } else if (std::strcmp(argv[i], "--content") == 0) {
            content = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: assetserver [--port N] [--content DIR]\n");
            return 2;
        }
    }
    if (argc % 2 == 0 || port < 0 || port > 65535) {
        std::fprintf(stderr, "usage: assetserver [--port N] [--content DIR]\n");
        return 2;
    }
    const std::vector<Asset> assets = makeAssets(content);
    for (const Asset& a : assets) {
        if (a.body.empty()) {
            std::fprintf(stderr, "assetserver: could not make %s\n", a.fileName.c_str());
            return 1;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    httplib::Server server;
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        std::printf("%s %s\n", req.method.c_str(), req.target.c_str());
        std::fflush(stdout);
        if (req.path.find("/listassets/") != std::string::npos) {
            res.set_content(listing(assets, segmentAfter(req.path, "/listassets/")), "application/json");
            return;
        }
        size_t end = std::string::npos;
        const std::string app = segmentAfter(req.path, "/downloadasset/", &end);
        const std::string name =
            end == std::string::npos ? std::string() : httplib::detail::decode_url(req.path.substr(end + 1), false);
        for (const Asset& a : assets) {
            if (a.app == app && a.name == name) {
                res.set_content(a.body, "application/octet-stream");
                return;
            }
        }
        res.status = 404;
        res.set_content("no such asset", "text/plain");
    });
    // Port 0 takes any free port; the printed address names the one taken,
    // so a test can start the server beside others without a clash.
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "assetserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("assetserver: http://127.0.0.1:%d/vosk/api/\n", bound);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
