#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// The locked folder's file encryption: AES-256-GCM, streamed, so large videos never sit in
// memory whole. Every copy is bound to the entry it belongs to: "CVLT2", one byte n, the n bytes
// of the entry's id, a 12-byte nonce, the cipher text and the 16-byte tag, with the magic and the
// id as associated data, so a copy put in another copy's place, or under another entry, does not
// open. Older versions wrote "CVLT1" without an id; such a copy is only read to be rebound.
namespace corvane::storage::VaultCipher {

inline constexpr int kKeyBytes = 32;
inline constexpr int kMaxIdBytes = 64;

enum class Form { Plain,
                  Unbound,
                  Bound };

QByteArray newKey();
// Which form the file at path has (Plain also for a missing or unreadable file).
Form formOf(const QString &path);
bool isEncrypted(const QString &path);
// The entry id a bound copy names in its header (empty for any other file).
QString boundId(const QString &path);
// Writes the encrypted copy of source to target (replaced when present), bound to id.
platform::Status encryptFile(const QString &source, const QString &target, const QByteArray &key, const QString &id);
// Writes the plain file to target. Only a bound copy naming id opens; a wrong key, a changed
// file, another id or an unbound copy is an error and leaves no target.
platform::Status decryptFile(const QString &source, const QString &target, const QByteArray &key, const QString &id);
// Whether the copy at source is a whole, unchanged bound copy naming id (read through, nothing written).
platform::Status verifyFile(const QString &source, const QByteArray &key, const QString &id);
// Writes the bound copy of an older, unbound copy to target, never holding the plain bytes on disk.
platform::Status rebindFile(const QString &source, const QString &target, const QByteArray &key, const QString &id);
// The same form for a small record kept whole in memory (the locked folder's entries).
platform::Result<QByteArray> encryptBytes(const QByteArray &plain, const QByteArray &key, const QString &id);
platform::Result<QByteArray> decryptBytes(const QByteArray &sealed, const QByteArray &key, const QString &id);
// An older, unbound record: read once, to be written again bound.
platform::Result<QByteArray> decryptUnboundBytes(const QByteArray &sealed, const QByteArray &key);
bool isUnboundBytes(const QByteArray &sealed);

} // namespace corvane::storage::VaultCipher
