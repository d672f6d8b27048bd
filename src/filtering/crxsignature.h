#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane::filtering {

// Checks that a package downloaded for an extension id really is that extension's: a CRX3 header's
// signed data must name the id, and a proof whose public key hashes to the id must sign the signed
// data and the archive; a CRX2 package's key must hash to the id and sign the archive. Only store
// installs by id check it; files the user picks are taken as they are.
namespace CrxSignature {

// The extension id a public key (DER SubjectPublicKeyInfo) gives: the first 16 bytes of its
// SHA-256, each half-byte written as a letter "a" to "p".
QString extensionIdForKey(const QByteArray &publicKey);

// None when the package is signed for expectedId; otherwise why not, as a finished message.
std::optional<QString> verify(const QByteArray &package, const QString &expectedId);

} // namespace CrxSignature

} // namespace corvane::filtering
