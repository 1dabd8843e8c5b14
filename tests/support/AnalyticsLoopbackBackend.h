/*
 * Runs an HTTP server on its own thread and keeps a record of each POST it handles, so a test can
 * compare what a client sent with what it should have sent. A request is split into text and byte
 * parts, its signature is recomputed, the current replier picks the answer, and the finished
 * record is stored before the hook runs. One mutex guards the replier and the records, which the
 * test's thread and the server's share. Set the hook before starting the server, as the mutex does
 * not cover it.
 */
#pragma once

// A loopback analytics backend for the tests and the demo: a cpp-httplib
// server on 127.0.0.1 that takes the multipart posts, recomputes each
// request's signature with its own code (OpenSSL's HMAC and Base64, libcurl's
// escaping) from the parameters it received, and answers with a property
// list chosen by the test.

#include <curl/curl.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

struct ReceivedRequest {
    std::string path;
    std::map<std::string, std::string> fields;  // text parts
    std::map<std::string, std::string> files;   // byte parts
    std::string authorization;                  // every Authorization value, joined by "|"
    bool signatureChecked = false;              // api_sig matched the recomputed one
    int replyCode = 0;                          // the HTTP status answered
    // A missing field and an empty one both read as an empty string; look in the map itself to
    // tell them apart.
    std::string field(const std::string& name) const {
        auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    }
};

class AnalyticsLoopbackBackend {
public:
    // The reply of one request: HTTP status and body.
    struct Reply {
        int status = 200;
        std::string body;
    };
    typedef std::function<Reply(const ReceivedRequest&)> Replier;

    // The analytics signature: HMAC-SHA1 under "<secret>&" of the escaped
    // "key=value" pairs in key order, spaces signed as "+"; byte parts and
    // api_sig itself are left out. Answered escaped as it is posted.
    static std::string analyticsSignature(const std::map<std::string, std::string>& fields, const std::string& secret) {
        std::string pairs;
        for (const auto& [key, value] : fields) {
            if (key == "api_sig") continue;
            std::string plus = value;
            for (char& c : plus)
                if (c == ' ') c = '+';
            if (!pairs.empty()) pairs += "&";
            // Only the value is escaped here; the joined text is escaped once more before hashing.
            // A field a with value "x y" becomes "a=x%2By" here and "a%3Dx%252By" in the signed
            // text.
            pairs += key + "=" + escapeUnreserved(plus);
        }
        return escapeUnreserved(base64(hmac(secret + "&", escapeURL(pairs))));
    }

    static std::string okReply() {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>status</key><dict>"
               "<key>code</key><integer>1</integer><key>reason</key><string>OK</string></dict></dict></plist>\n";
    }

    explicit AnalyticsLoopbackBackend(const std::string& secret) : mSecret(secret) {
        // Without this, writing to a connection the client has closed could end the whole process.
        // The setting is process-wide.
        signal(SIGPIPE, SIG_IGN);
        mReplier = [](const ReceivedRequest&) { return Reply{200, okReply()}; };
        mServer.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    }
    ~AnalyticsLoopbackBackend() { stop(); }

    void setReplier(Replier replier) {
        std::lock_guard<std::mutex> lock(mMutex);
        mReplier = std::move(replier);
    }

    void start(int port = 0) {
        // Port 0 lets the system pick a free port. Binding happens before the thread starts, so
        // the port is known once this returns; a requested port that can't be bound gives -1.
        mPort = port ? (mServer.bind_to_port("127.0.0.1", port) ? port : -1) : mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Waits up to about a second (500 times 2 ms) for the server to run, then returns either
        // way.
        for (int i = 0; i < 500 && !mServer.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void stop() {
        // Makes a second stop harmless, such as the destructor's after an explicit one.
        if (!mThread.joinable()) return;
        mServer.stop();
        mThread.join();
    }
    int port() const { return mPort; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

    std::vector<ReceivedRequest> received() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReceived;
    }
    size_t count() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReceived.size();
    }
    // The events received, in order.
    std::vector<std::string> methods() const {
        std::vector<std::string> names;
        // Walks a copy taken under the lock, so requests arriving meanwhile don't disturb the
        // loop.
        for (const ReceivedRequest& request : received()) names.push_back(request.field("method"));
        return names;
    }

    // Called on the server's thread after each request was answered.
    std::function<void(const ReceivedRequest&)> onRequest;

private:
    static std::string escapeUnreserved(const std::string& text) {
        char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
        std::string out = escaped ? escaped : "";
        curl_free(escaped);
        return out;
    }
    static std::string escapeURL(const std::string& text) {
        static const std::string kKept = "-_.!~*'();@$,";
        std::string out;
        // Room for "%", two hex digits and the closing zero.
        char hex[4];
        for (unsigned char c : text) {
            if (isalnum(c) || kKept.find(static_cast<char>(c)) != std::string::npos) {
                out += static_cast<char>(c);
            } else {
                snprintf(hex, sizeof(hex), "%%%02X", c);
                out += hex;
            }
        }
        return out;
    }
    static std::string hmac(const std::string& key, const std::string& text) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
             text.size(), digest, &length);
        return std::string(reinterpret_cast<char*>(digest), length);
    }
    static std::string base64(const std::string& bytes) {
        // EVP_EncodeBlock also writes a closing zero, hence the extra byte. A 20-byte SHA-1 digest
        // needs 28 characters, so 29 are reserved and the resize drops the last.
        std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        out.resize(static_cast<size_t>(length));
        return out;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        ReceivedRequest request;
        request.path = req.path;
        for (const auto& [name, part] : req.files) {
            // A part counts as bytes only if it carries a filename. When a name repeats within a
            // kind, the later part replaces the earlier.
            if (part.filename.empty()) request.fields[name] = part.content;
            else request.files[name] = part.content;
        }
        auto range = req.headers.equal_range("Authorization");
        for (auto it = range.first; it != range.second; ++it)
            request.authorization += (request.authorization.empty() ? "" : "|") + it->second;
        // The count comes first so that an unsigned request fails without the lookup adding an
        // empty api_sig to its fields.
        request.signatureChecked = request.fields.count("api_sig") &&
                                   analyticsSignature(request.fields, mSecret) == request.fields["api_sig"];
        Replier replier;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Copied under the lock but called outside it, so a replier may call received() or
            // setReplier() without deadlocking on the mutex.
            replier = mReplier;
        }
        Reply reply = replier(request);
        request.replyCode = reply.status;
        res.status = reply.status;
        res.set_content(reply.body, "application/x-plist");
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Stored only now, with the reply code filled in; a replier that calls count() doesn't
            // find its own request included.
            mReceived.push_back(request);
        }
        if (onRequest) onRequest(request);
    }

    std::string mSecret;
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    mutable std::mutex mMutex;
    Replier mReplier;
    std::vector<ReceivedRequest> mReceived;
};

}  // namespace TestSupport
