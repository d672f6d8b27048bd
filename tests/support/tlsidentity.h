#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <optional>

namespace corvane::testsupport {

// A self-signed certificate for 127.0.0.1 and its key, made for one run: what a TLS server of a test
// (ScriptedHttpServer::useTls) presents. Nobody vouches for it; a client trusts it only when told to
// (the engine through its list of trusted keys, publicKeyHash).
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;

    // Made by openssl in dir (which must outlive nothing: the files are read at once); none when
    // openssl is not there or fails.
    static std::optional<TlsIdentity> make(const QString &dir);
    // The server side of TLS with this certificate.
    QSslConfiguration serverConfiguration() const;
    // The SHA-256 of the certificate's public key (its SubjectPublicKeyInfo), in base64.
    QByteArray publicKeyHash() const;
};

} // namespace corvane::testsupport
