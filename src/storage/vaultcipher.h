#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// The locked folder's file encryption: AES-256-GCM, streamed, so large videos never sit in
// memory whole. A locked file is "CVLT1", a 12-byte nonce, the cipher text and the 16-byte tag.
namespace corvane::storage::VaultCipher {

inline constexpr int kKeyBytes = 32;

QByteArray newKey();
// Writes the encrypted copy of source to target (replaced when present).
platform::Status encryptFile(const QString &source, const QString &target, const QByteArray &key);
// Writes the plain file to target; a wrong key or a changed file is an error and leaves no target.
platform::Status decryptFile(const QString &source, const QString &target, const QByteArray &key);
bool isEncrypted(const QString &path);
// The same form for a small record kept whole in memory (the locked folder's entries).
platform::Result<QByteArray> encryptBytes(const QByteArray &plain, const QByteArray &key);
platform::Result<QByteArray> decryptBytes(const QByteArray &sealed, const QByteArray &key);

} // namespace corvane::storage::VaultCipher
