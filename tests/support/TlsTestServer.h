/*
 * Building the server runs as one chain in start(): two P-256 keys, an authority certificate
 * signed by its own key, a server certificate signed by the authority, PEM files in dir, then an
 * SSLServer loaded from them. The server listens on a thread of its own while the test uses url()
 * and caFile. routes must be set before start(), which calls it once, ahead of binding.
 */
#pragma once

// An https server on a loopback address for tests, whose certificate comes
// from an authority made on the spot: no system trusts it, so a client
// reaches it only when told to trust that authority (its caFile).

#include "support/TempDir.h"

#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace TestSupport {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
typedef std::unique_ptr<EVP_PKEY, KeyFree> Key;
typedef std::unique_ptr<X509, CertFree> Cert;

// The value is OpenSSL's configuration text, and the context supplies the certificates that values
// such as "hash" are worked out from. X509_add_ext stores a copy at the end of the list (-1), so
// the extension made here is freed whether or not it was added.
inline bool addExtension(X509* cert, X509V3_CTX& context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) return false;
    bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// An authority (issuer null: signed by its own key) or a server certificate
// for 127.0.0.1 signed by the authority, valid from an hour ago for a day.
inline Cert makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    Cert cert(X509_new());
    // Versions count from 0: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The subject must be filled in by now, since an authority copies its own name as issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    // The authority needs this identifier: "keyid:always" copies it into the server's certificate
    // and fails without it.
    bool ok = addExtension(cert.get(), context, NID_subject_key_identifier, "hash");
    if (issuer == nullptr) {
        ok = ok && addExtension(cert.get(), context, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert.get(), context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), context, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), context, NID_key_usage, "critical,digitalSignature") &&
             addExtension(cert.get(), context, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert.get(), context, NID_subject_alt_name, "IP:127.0.0.1") &&
             addExtension(cert.get(), context, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers everything set above.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) return nullptr;
    return cert;
}

inline bool writePEM(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    // Writes one item per file: the certificate if given, otherwise the key, unencrypted.
    bool ok = cert ? PEM_write_X509(file, cert) == 1
                   : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose comes first so that the file is closed even after a failed write; it also reports
    // errors from flushing.
    return std::fclose(file) == 0 && ok;
}

// An https server on 127.0.0.1 whose certificate comes from an authority made
// here, which no system trusts.
struct UntrustedServer {
    // Declared first, so caFile can be built from it and the folder outlasts the server.
    TestSupport::TempDir dir;
    std::string caFile = dir / "authority.pem";
    std::unique_ptr<httplib::SSLServer> server;
    // Adds the server's routes before it listens.
    std::function<void(httplib::SSLServer&)> routes;
    std::thread thread;
    int port = 0;

    bool start() {
        // Writing to a connection the client has dropped would otherwise end the test process. The
        // setting holds for the whole process.
        signal(SIGPIPE, SIG_IGN);
        Key authorityKey(EVP_EC_gen("P-256"));
        Key serverKey(EVP_EC_gen("P-256"));
        if (!authorityKey || !serverKey) return false;
        Cert authority = makeCertificate(authorityKey.get(), "Test Authority", nullptr, authorityKey.get(), 1);
        if (!authority) return false;
        Cert leaf = makeCertificate(serverKey.get(), "127.0.0.1", authority.get(), authorityKey.get(), 2);
        const std::string certFile = dir / "server.pem";
        const std::string keyFile = dir / "server.key";
        if (!leaf || !writePEM(caFile, authority.get(), nullptr) || !writePEM(certFile, leaf.get(), nullptr) ||
            !writePEM(keyFile, nullptr, serverKey.get()))
            return false;
        server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
        if (!server->is_valid()) return false;
        if (routes) routes(*server);
        // Binding before the thread starts means port is already known when start() returns.
        port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
        thread = std::thread([this] { server->listen_after_bind(); });
        // Waits for the listening thread, at most 500 sleeps of 2 ms, about a second.
        for (int i = 0; i < 500 && !server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server->is_running();
    }
    ~UntrustedServer() {
        // Without a thread, start() never got as far as listening, and server may be null.
        if (!thread.joinable()) return;
        server->stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
};


}  // namespace TestSupport
