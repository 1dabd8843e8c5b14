// svc_probe: shows the service clients' platform layer working on this
// machine, with nothing leaving it.
//
//   svc_probe                     loopback GET with progress, a multipart form
//                                 posted and read back, and the network status
//   svc_probe plist <in> <out>    converts a property list between its XML and
//                                 binary forms (the input's form is detected);
//                                 the XML form holds a date to the second, of
//                                 the years 0000 to 9999: a binary date's
//                                 fraction of a second is cut (to the second
//                                 at or before it), and a date outside those
//                                 years refuses the file, nothing written
//
// The HTTP part starts its own server on 127.0.0.1 with a port of the
// system's choosing, and runs each transfer as an operation on a worker
// thread whose reports reach the main thread through the main queue, as the
// clients' transfers do. The network status reads this machine's routes and
// sends no packet.

#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "Platform/OperationQueue.h"
#include "Platform/PList.h"
#include "Platform/PListBinary.h"
#include "Platform/PListXML.h"
#include "Platform/SystemReachability.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace Tovik;

namespace {

const char* outcome(const HttpResult& result) {
    return result.error == HttpError::None ? "ok" : HttpClient::errorName(result.error);
}

std::string sampleBody() {
    std::string body(150000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

void addRoutes(httplib::Server& server) {
    server.Get("/sample", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(sampleBody(), "application/octet-stream");
    });
    server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
        std::string report = "received " + req.get_header_value("Content-Length") + " bytes\n";
        for (const auto& [name, part] : req.files) {
            report += "  part \"" + name + "\"";
            if (!part.filename.empty()) report += " file \"" + part.filename + "\" (" + part.content_type + ")";
            report += ": " + std::to_string(part.content.size()) + " bytes \"" + part.content + "\"\n";
        }
        res.set_content(report, "text/plain");
    });
}

std::string multipartBody(const std::string& boundary) {
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"event\"\r\n\r\nlevel_won\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"note\"; filename=\"note.txt\"\r\n";
    body += "Content-Type: text/plain\r\n\r\nthree stars\r\n--" + boundary + "--\r\n";
    return body;
}

// Runs one transfer on a queue's worker and prints its reports on the main thread.
HttpResult transfer(const HttpRequest& request, std::string& body) {
    MainQueue& main = MainQueue::shared();
    OperationQueue queue;
    HttpResult result;
    queue.addBlock([&](Operation&) {
        HttpCallbacks callbacks;
        callbacks.onResponse = [&](const HttpResponse& response) {
            main.post([response] { printf("  response %ld, %lld bytes expected\n", response.status, (long long)response.expectedLength); });
        };
        callbacks.onData = [&](const char* bytes, size_t size) { body.append(bytes, size); };
        callbacks.onProgress = [&](int64_t received, int64_t expected) {
            main.post([received, expected] {
                printf("  progress %lld / %lld (%.0f%%)\n", (long long)received, (long long)expected,
                       expected > 0 ? 100.0 * received / expected : 0.0);
            });
        };
        result = HttpClient().perform(request, callbacks);
    });
    queue.waitUntilAllFinished();
    main.pump();
    return result;
}

int probeNetwork() {
    httplib::Server server;
    addRoutes(server);
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    printf("GET %s/sample\n", base.c_str());
    HttpRequest get;
    get.url = base + "/sample";
    std::string body;
    HttpResult got = transfer(get, body);
    printf("  %s, %zu bytes, %s\n", outcome(got), body.size(),
           body == sampleBody() ? "as sent" : "DIFFERENT from what was sent");

    printf("POST %s/form (multipart)\n", base.c_str());
    HttpRequest post;
    post.method = "POST";
    post.url = base + "/form";
    post.contentType = "multipart/form-data; boundary=svc-probe-boundary";
    post.body = multipartBody("svc-probe-boundary");
    std::string form;
    HttpResult posted = transfer(post, form);
    printf("  sent %zu bytes, %s; the server reports:\n%s", post.body.size(), outcome(posted),
           form.c_str());
    server.stop();
    listener.join();

    SystemReachability reachability("/proc/net", false);
    uint32_t flags = 0;
    reachability.defaultRouteFlags(flags);
    printf("network status %d (0 none, 1 carrier, 2 other; default route flags 0x%x)\n", reachability.networkStatus(),
           flags);
    return got.error == HttpError::None && posted.error == HttpError::None ? 0 : 1;
}

// The first date in value that the XML form cannot hold; null when none.
const PList* firstDateBeyondXML(const PList& value) {
    if (value.is(PList::Type::Date)) return PListXML::dateFits(value.dateValue()) ? nullptr : &value;
    for (const PList& item : value.arrayValue())
        if (const PList* found = firstDateBeyondXML(item)) return found;
    for (const auto& [key, item] : value.dictValue())
        if (const PList* found = firstDateBeyondXML(item)) return found;
    return nullptr;
}

int convert(const std::string& in, const std::string& out) {
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        fprintf(stderr, "svc_probe: cannot read %s\n", in.c_str());
        return 1;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    PList value;
    if (!PList::read(bytes.str(), value)) {
        fprintf(stderr, "svc_probe: %s is not a property list\n", in.c_str());
        return 1;
    }
    bool toXml = PListBinary::looksBinary(bytes.str());
    // The XML writer would put the reference date in its place: refused, as
    // the XML reader refuses a date the writer cannot write.
    if (const PList* date = toXml ? firstDateBeyondXML(value) : nullptr) {
        fprintf(stderr,
                "svc_probe: %s holds a date (%.17g s from 2001-01-01) outside the years 0000 to 9999, which the XML "
                "form cannot hold; nothing written\n",
                in.c_str(), date->dateValue());
        return 1;
    }
    std::string written = toXml ? PListXML::write(value) : PListBinary::write(value);
    std::ofstream(out, std::ios::binary | std::ios::trunc) << written;
    printf("%s -> %s: %s form, %zu bytes\n", in.c_str(), out.c_str(), toXml ? "XML" : "binary", written.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (argc == 1) return probeNetwork();
    if (argc == 4 && std::string(argv[1]) == "plist") return convert(argv[2], argv[3]);
    fprintf(stderr,
            "usage: svc_probe\n       svc_probe plist <in> <out>\n"
            "  plist: converts between the XML and binary forms; the XML form holds dates to the second (a\n"
            "  fraction is cut to the second at or before it) in the years 0000 to 9999, and a binary file\n"
            "  with a date outside them is refused\n");
    return 2;
}
