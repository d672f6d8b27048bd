#include "storage/vaultcipher.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

using corvane::platform::Error;
using corvane::platform::Result;
using corvane::platform::Status;

namespace corvane::storage::VaultCipher {

namespace {

constexpr char kMagic[] = "CVLT1";
constexpr int kMagicBytes = 5;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr qint64 kChunk = 1024 * 1024;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

Error io(const QString &what)
{
    return Error{Error::Code::Io, what};
}

} // namespace

QByteArray newKey()
{
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeyBytes) != 1)
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
    return key;
}

bool isEncrypted(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(kMagicBytes) == QByteArray(kMagic, kMagicBytes);
}

namespace {

bool encryptStream(QIODevice &in, QIODevice &out, const QByteArray &key)
{
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, kNonceBytes) != 1)
        return false;
    Ctx ctx(EVP_CIPHER_CTX_new());
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
              && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, nonce) == 1;
    ok = ok && out.write(kMagic, kMagicBytes) == kMagicBytes
         && out.write(reinterpret_cast<const char *>(nonce), kNonceBytes) == kNonceBytes;
    QByteArray buffer(int(kChunk) + 32, Qt::Uninitialized);
    while (ok && !in.atEnd()) {
        const QByteArray plain = in.read(kChunk);
        if (plain.isEmpty())
            ok = false;
        int n = 0;
        ok = ok && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(buffer.data()), &n,
                                     reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1
             && out.write(buffer.constData(), n) == n;
    }
    int n = 0;
    unsigned char tag[kTagBytes];
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(buffer.data()), &n) == 1
         && out.write(buffer.constData(), n) == n
         && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1
         && out.write(reinterpret_cast<const char *>(tag), kTagBytes) == kTagBytes;
    return ok;
}

} // namespace

Status encryptFile(const QString &source, const QString &target, const QByteArray &key)
{
    if (key.size() != kKeyBytes)
        return Error{Error::Code::Invalid, QStringLiteral("no usable key")};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return io(in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return io(out.errorString());
    if (!encryptStream(in, out, key) || !out.flush()) {
        out.close();
        QFile::remove(target);
        return io(QStringLiteral("could not encrypt the file"));
    }
    return {};
}

Result<QByteArray> encryptBytes(const QByteArray &plain, const QByteArray &key)
{
    if (key.size() != kKeyBytes)
        return Error{Error::Code::Invalid, QStringLiteral("no usable key")};
    QByteArray source = plain;
    QBuffer in(&source);
    QByteArray sealed;
    QBuffer out(&sealed);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || !encryptStream(in, out, key))
        return io(QStringLiteral("could not encrypt"));
    return sealed;
}



namespace {

Status decryptStream(QIODevice &in, QIODevice &out, const QByteArray &key)
{
    const qint64 size = in.size();
    if (size < kMagicBytes + kNonceBytes + kTagBytes || in.read(kMagicBytes) != QByteArray(kMagic, kMagicBytes))
        return Error{Error::Code::Corrupt, QStringLiteral("not a locked file")};
    const QByteArray nonce = in.read(kNonceBytes);
    qint64 remaining = size - kMagicBytes - kNonceBytes - kTagBytes;
    Ctx ctx(EVP_CIPHER_CTX_new());
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
              && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, reinterpret_cast<const unsigned char *>(nonce.constData())) == 1;
    QByteArray buffer(int(kChunk) + 32, Qt::Uninitialized);
    while (ok && remaining > 0) {
        const QByteArray cipher = in.read(std::min(remaining, kChunk));
        if (cipher.isEmpty()) {
            ok = false;
            break;
        }
        remaining -= cipher.size();
        int n = 0;
        ok = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(buffer.data()), &n,
                               reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size())) == 1
             && out.write(buffer.constData(), n) == n;
    }
    QByteArray tag = in.read(kTagBytes);
    int n = 0;
    ok = ok && tag.size() == kTagBytes
         && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1
         && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(buffer.data()), &n) == 1
         && out.write(buffer.constData(), n) == n;
    if (!ok)
        return Error{Error::Code::Corrupt, QStringLiteral("the locked file was changed or the key is wrong")};
    return {};
}

} // namespace

Status decryptFile(const QString &source, const QString &target, const QByteArray &key)
{
    if (key.size() != kKeyBytes)
        return Error{Error::Code::Invalid, QStringLiteral("no usable key")};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return io(in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return io(out.errorString());
    Status plain = decryptStream(in, out, key);
    if (plain.ok() && !out.flush())
        plain = io(out.errorString());
    if (!plain.ok()) {
        out.close();
        QFile::remove(target);
    }
    return plain;
}

Result<QByteArray> decryptBytes(const QByteArray &sealed, const QByteArray &key)
{
    if (key.size() != kKeyBytes)
        return Error{Error::Code::Invalid, QStringLiteral("no usable key")};
    QByteArray source = sealed;
    QBuffer in(&source);
    QByteArray plain;
    QBuffer out(&plain);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return io(QStringLiteral("could not decrypt"));
    const Status opened = decryptStream(in, out, key);
    if (!opened.ok())
        return opened.error();
    return plain;
}

} // namespace corvane::storage::VaultCipher
