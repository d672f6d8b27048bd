/*
 * Decides whether a CRX package is signed for an expected extension id. verify checks the magic
 * and picks the reader by version; each reader cuts the package into key, signature and archive,
 * ties the key to the id through extensionIdForKey, and lets signatureHolds check the signature
 * with OpenSSL. In this file an empty optional from a verify function means success, whereas one
 * from readFields means a malformed buffer.
 */
#include "filtering/crxsignature.h"

#include <QCryptographicHash>
#include <QList>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace corvane::filtering::CrxSignature {

namespace {

// The few protocol-buffer fields of a CRX3 header, read by hand: varint keys, length-delimited
// values. Fields of other wire types are skipped; a malformed buffer reads as nothing.
struct ProtoField {
    quint64 number = 0;
    QByteArray value;
};

// Seven bits per byte, lowest first; a set top bit means more follow. The bytes 82 F1 04 give 2 +
// 113 * 128 + 4 * 16384 = 80002, which as a key is field 10000 with wire type 2. Fails when the
// data ends early or a tenth byte still asks for more.
bool readVarint(const QByteArray &data, qsizetype &pos, quint64 &out)
{
    out = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= data.size())
            return false;
        const quint8 byte = quint8(data.at(pos++));
        out |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Keeps the length-delimited fields in buffer order, repeats included. An empty buffer gives an
// empty list, not a failure.
std::optional<QList<ProtoField>> readFields(const QByteArray &data)
{
    QList<ProtoField> fields;
    qsizetype pos = 0;
    while (pos < data.size()) {
        quint64 key = 0;
        if (!readVarint(data, pos, key))
            return std::nullopt;
        const quint64 wireType = key & 7;
        ProtoField field{key >> 3, {}};
        if (wireType == 0) {
            quint64 ignored = 0;
            if (!readVarint(data, pos, ignored))
                return std::nullopt;
            continue;
        }
        if (wireType == 1 || wireType == 5) {
            pos += wireType == 1 ? 8 : 4;
            if (pos > data.size())
                return std::nullopt;
            continue;
        }
        if (wireType != 2)
            return std::nullopt;
        quint64 length = 0;
        // The length is compared while still unsigned and 64 bits wide, before it is narrowed to
        // qsizetype; a huge value would otherwise turn negative and move pos backwards.
        if (!readVarint(data, pos, length) || length > quint64(data.size() - pos))
            return std::nullopt;
        field.value = data.mid(pos, qsizetype(length));
        pos += qsizetype(length);
        fields.append(field);
    }
    return fields;
}

// The first field with the number wins; a missing field and an empty one both give an empty array.
QByteArray fieldValue(const QList<ProtoField> &fields, quint64 number)
{
    for (const ProtoField &field : fields) {
        if (field.number == number)
            return field.value;
    }
    return {};
}

struct PkeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// The message comes in parts, hashed in list order as if joined, so the archive need not be copied
// into one buffer with the rest.
bool signatureHolds(const QByteArray &publicKey, const QByteArray &signature, const EVP_MD *digest,
                    const QList<QByteArray> &message)
{
    const unsigned char *keyData = reinterpret_cast<const unsigned char *>(publicKey.constData());
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(d2i_PUBKEY(nullptr, &keyData, long(publicKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, digest, nullptr, key.get()) != 1)
        return false;
    for (const QByteArray &part : message) {
        if (EVP_DigestVerifyUpdate(ctx.get(), part.constData(), size_t(part.size())) != 1)
            return false;
    }
    // Final returns 1 for a match and 0 or a negative value otherwise, so a plain truth test would
    // take an error for a match.
    return EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                 size_t(signature.size()))
           == 1;
}

QString idForBytes(const QByteArray &sixteen)
{
    QString id;
    for (const char byte : sixteen) {
        // The high half comes first: 0x2f gives "cp", and sixteen bytes give 32 letters. The cast
        // to quint8 keeps bytes from 0x80 up from being sign-extended where char is signed.
        id += QLatin1Char(char('a' + ((quint8(byte) >> 4) & 0xf)));
        id += QLatin1Char(char('a' + (quint8(byte) & 0xf)));
    }
    return id;
}

QString notSigned(const QString &id)
{
    return QStringLiteral("The downloaded package is not signed as extension %1, so it was not installed.").arg(id);
}

// Does no bounds check: the 16-byte minimum in verify covers the reads at 4, 8 and 12.
quint32 le32(const QByteArray &data, qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); }

std::optional<QString> verifyCrx3(const QByteArray &package, const QString &expectedId)
{
    const quint64 headerLength = le32(package, 8);
    // The sum is made in 64 bits, so a header length near the 32-bit limit cannot wrap round and
    // pass.
    if (12 + headerLength > quint64(package.size()))
        return notSigned(expectedId);
    const QByteArray header = package.mid(12, qsizetype(headerLength));
    const QByteArray archive = package.mid(12 + qsizetype(headerLength));
    const std::optional<QList<ProtoField>> fields = readFields(header);
    if (!fields)
        return notSigned(expectedId);
    const QByteArray signedData = fieldValue(*fields, 10000);
    const std::optional<QList<ProtoField>> signedFields = readFields(signedData);
    if (!signedFields || idForBytes(fieldValue(*signedFields, 1)) != expectedId)
        return notSigned(expectedId);
    QByteArray prefix("CRX3 SignedData");
    // The constructor stops at the literal's end, so the zero byte that belongs to the signed
    // prefix is added by hand, making 16 bytes.
    prefix.append('\0');
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(signedData.size()), size.data());
    const QList<QByteArray> message{prefix, size, signedData, archive};
    // 2: RSA proofs, 3: ECDSA proofs; both are SHA-256 signatures over the same message.
    for (const ProtoField &field : *fields) {
        if (field.number != 2 && field.number != 3)
            continue;
        const std::optional<QList<ProtoField>> proof = readFields(field.value);
        if (!proof)
            continue;
        const QByteArray key = fieldValue(*proof, 1);
        // One matching proof is enough, so proofs that are malformed or made with another key are
        // passed over rather than failing the package. Without this test, a valid signature by any
        // key would do.
        if (extensionIdForKey(key) != expectedId)
            continue;
        if (signatureHolds(key, fieldValue(*proof, 2), EVP_sha256(), message))
            return std::nullopt;
    }
    return notSigned(expectedId);
}

std::optional<QString> verifyCrx2(const QByteArray &package, const QString &expectedId)
{
    const quint64 keyLength = le32(package, 8);
    const quint64 signatureLength = le32(package, 12);
    if (16 + keyLength + signatureLength > quint64(package.size()))
        return notSigned(expectedId);
    const QByteArray key = package.mid(16, qsizetype(keyLength));
    const QByteArray signature = package.mid(16 + qsizetype(keyLength), qsizetype(signatureLength));
    // With a 294-byte key and a 256-byte signature, the archive starts at 16 + 294 + 256 = 566. It
    // alone is the signed message here, unlike in version 3.
    const QByteArray archive = package.mid(16 + qsizetype(keyLength + signatureLength));
    if (extensionIdForKey(key) != expectedId || !signatureHolds(key, signature, EVP_sha1(), {archive}))
        return notSigned(expectedId);
    return std::nullopt;
}

} // namespace

QString extensionIdForKey(const QByteArray &publicKey)
{
    // No key gives no id, rather than the id that the hash of zero bytes would spell.
    if (publicKey.isEmpty())
        return {};
    return idForBytes(QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).left(16));
}

std::optional<QString> verify(const QByteArray &package, const QString &expectedId)
{
    if (package.size() < 16 || !package.startsWith("Cr24"))
        return notSigned(expectedId);
    switch (le32(package, 4)) {
    case 3:
        return verifyCrx3(package, expectedId);
    case 2:
        return verifyCrx2(package, expectedId);
    default:
        return notSigned(expectedId);
    }
}

} // namespace corvane::filtering::CrxSignature
