/*
 * Writes and reads locked copies: a header, a random nonce, AES-256-GCM cipher text and a tag, in
 * that order. Files and in-memory records share one path: encryptStream() drives a Sealer, and
 * decryptStream() checks the header, hands plain bytes to a sink and checks the tag last. The file
 * functions check key, id and source through openSource() before intoFile() touches the target,
 * then let intoFile() remove a target that fails. Rebinding joins both halves, feeding decrypted
 * chunks straight into a new Sealer. No state is kept between calls.
 */
#include "storage/vaultcipher.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <functional>
#include <memory>
#include <optional>

using corvane::platform::Error;
using corvane::platform::Result;
using corvane::platform::Status;

namespace corvane::storage::VaultCipher {

namespace {

// The arrays also hold a terminating zero, so they are used with kMagicBytes as an explicit
// length.
constexpr char kUnboundMagic[] = "CVLT1";
constexpr char kBoundMagic[] = "CVLT2";
constexpr int kMagicBytes = 5;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Bounds how much of a file is in memory at once, and keeps each read small enough for the int
// lengths OpenSSL takes.
constexpr qint64 kChunk = 1024 * 1024;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

Error io(const QString &what)
{
    return Error{Error::Code::Io, what};
}

// One answer for several causes, because a failed GCM tag cannot tell a wrong key from altered
// bytes.
Error changed()
{
    return Error{Error::Code::Corrupt, QStringLiteral("the locked file was changed, belongs to another entry, or the key is wrong")};
}

// The header of a bound copy: the magic, the id's length and the id; also its associated data.
std::optional<QByteArray> boundHeader(const QString &id)
{
    // toLatin1() replaces characters outside Latin-1, so the round trip below refuses ids that
    // would lose information; otherwise two different ids could end up with the same bytes.
    const QByteArray raw = id.toLatin1();
    if (raw.isEmpty() || raw.size() > kMaxIdBytes || QString::fromLatin1(raw) != id)
        return std::nullopt;
    // The length fits one byte because kMaxIdBytes is 64. For the id "a7" the header is 5 + 1 + 2
    // = 8 bytes.
    return QByteArray(kBoundMagic, kMagicBytes) + char(raw.size()) + raw;
}

// Reads a header from in: the id of a bound copy, an empty id for an unbound one, nothing for
// anything else.
std::optional<QByteArray> readHeader(QIODevice &in, Form &form)
{
    // A file shorter than the magic gives a short read, which matches neither form.
    const QByteArray magic = in.read(kMagicBytes);
    if (magic == QByteArray(kUnboundMagic, kMagicBytes)) {
        form = Form::Unbound;
        return QByteArray();
    }
    if (magic != QByteArray(kBoundMagic, kMagicBytes))
        return std::nullopt;
    char n = 0;
    // char may be signed, so the length is compared as uchar: a byte of 200 must count as 200 and
    // be refused, not pass as a negative number. Zero is refused so that an empty id can only mean
    // an unbound copy.
    if (!in.getChar(&n) || uchar(n) == 0 || uchar(n) > kMaxIdBytes)
        return std::nullopt;
    const QByteArray id = in.read(uchar(n));
    if (id.size() != uchar(n))
        return std::nullopt;
    // form is set only when the whole header was read; on failure it keeps the caller's value.
    form = Form::Bound;
    return id;
}

// Encrypts what it is given into out, after the header (which is authenticated with it).
class Sealer {
public:
    // Must succeed before update() or finish() is called. The key's size is checked first because
    // OpenSSL reads 32 bytes from the pointer whatever the array holds. Each call draws a fresh
    // nonce, as GCM must never see the same nonce twice under one key.
    bool begin(QIODevice &out, const QByteArray &key, const QByteArray &header)
    {
        m_out = &out;
        unsigned char nonce[kNonceBytes];
        if (key.size() != kKeyBytes || RAND_bytes(nonce, kNonceBytes) != 1)
            return false;
        m_ctx.reset(EVP_CIPHER_CTX_new());
        const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
        int n = 0;
        // The order matters: the cipher is chosen first, then the nonce length, and only then are
        // key and nonce set. An update with no output buffer takes the header as associated data,
        // which has to come before any data to encrypt. Header and nonce are written in the clear,
        // since the reader needs them before it can decrypt.
        return m_ctx && EVP_EncryptInit_ex(m_ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
               && EVP_CIPHER_CTX_ctrl(m_ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
               && EVP_EncryptInit_ex(m_ctx.get(), nullptr, nullptr, k, nonce) == 1
               && EVP_EncryptUpdate(m_ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(header.constData()),
                                    int(header.size()))
                      == 1
               && out.write(header) == header.size()
               && out.write(reinterpret_cast<const char *>(nonce), kNonceBytes) == kNonceBytes;
    }
    bool update(const char *data, int size)
    {
        // GCM gives out as many bytes as it takes in, so the 32 extra are only headroom. The
        // buffer is a member so that its memory can serve the next chunk.
        m_buffer.resize(size + 32);
        int n = 0;
        return EVP_EncryptUpdate(m_ctx.get(), reinterpret_cast<unsigned char *>(m_buffer.data()), &n,
                                 reinterpret_cast<const unsigned char *>(data), size)
                   == 1
               && m_out->write(m_buffer.constData(), n) == n;
    }
    bool finish()
    {
        // GCM holds back no data, so the final step yields no bytes; it completes the tag, which
        // can be fetched only afterwards. A copy without this call has no tag and will not open.
        m_buffer.resize(32);
        int n = 0;
        unsigned char tag[kTagBytes];
        return EVP_EncryptFinal_ex(m_ctx.get(), reinterpret_cast<unsigned char *>(m_buffer.data()), &n) == 1
               && m_out->write(m_buffer.constData(), n) == n
               && EVP_CIPHER_CTX_ctrl(m_ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1
               && m_out->write(reinterpret_cast<const char *>(tag), kTagBytes) == kTagBytes;
    }

private:
    QIODevice *m_out = nullptr;
    Ctx m_ctx;
    QByteArray m_buffer;
};

bool encryptStream(QIODevice &in, QIODevice &out, const QByteArray &key, const QByteArray &header)
{
    Sealer sealer;
    bool ok = sealer.begin(out, key, header);
    // An empty source skips the loop and still becomes a valid copy of header, nonce and tag.
    while (ok && !in.atEnd()) {
        const QByteArray plain = in.read(kChunk);
        // The stream was not at its end, so an empty read means a read error and must not pass for
        // the end of the data.
        ok = !plain.isEmpty() && sealer.update(plain.constData(), int(plain.size()));
    }
    return ok && sealer.finish();
}

// Decrypts in, handing the plain bytes to sink as they come; they count only once this answers
// success (the tag is checked last). expected: the id the copy must name, or empty for an
// unbound copy, which is the only form accepted then.
Status decryptStream(QIODevice &in, const QByteArray &key, const QByteArray &expected,
                     const std::function<bool(const char *, int)> &sink)
{
    const qint64 size = in.size();
    Form form = Form::Plain;
    const std::optional<QByteArray> id = readHeader(in, form);
    if (!id)
        return Error{Error::Code::Corrupt, QStringLiteral("not a locked file")};
    // A bound header never has an empty id, so an empty expected value matches the unbound form
    // alone, and a bound copy never passes as an unbound one.
    if (*id != expected)
        return changed();
    // Rebuilds the bytes the Sealer authenticated. An unbound copy has no associated data, so its
    // header stays empty although its magic still takes up 5 bytes in the file.
    const QByteArray header = form == Form::Bound ? QByteArray(kBoundMagic, kMagicBytes) + char(id->size()) + *id : QByteArray();
    const qint64 headerBytes = form == Form::Bound ? kMagicBytes + 1 + id->size() : kMagicBytes;
    if (size < headerBytes + kNonceBytes + kTagBytes)
        return Error{Error::Code::Corrupt, QStringLiteral("not a locked file")};
    const QByteArray nonce = in.read(kNonceBytes);
    // What lies between nonce and tag. With the id "a7" and 10 plain bytes the file has 8 + 12 +
    // 10 + 16 = 46 bytes, and 46 - 8 - 12 - 16 leaves 10.
    qint64 remaining = size - headerBytes - kNonceBytes - kTagBytes;
    Ctx ctx(EVP_CIPHER_CTX_new());
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    int n = 0;
    bool ok = ctx && nonce.size() == kNonceBytes
              && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
              && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, reinterpret_cast<const unsigned char *>(nonce.constData())) == 1
              && (header.isEmpty()
                  || EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(header.constData()),
                                       int(header.size()))
                         == 1);
    QByteArray buffer(int(kChunk) + 32, Qt::Uninitialized);
    while (ok && remaining > 0) {
        // The limit keeps the last read from running into the tag, which must not be decrypted as
        // data.
        const QByteArray cipher = in.read(std::min(remaining, kChunk));
        // The file ended or failed before the size taken at the start was reached; without this
        // the loop would never finish.
        if (cipher.isEmpty()) {
            ok = false;
            break;
        }
        remaining -= cipher.size();
        ok = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(buffer.data()), &n,
                               reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size()))
                 == 1
             && sink(buffer.constData(), n);
    }
    QByteArray tag = in.read(kTagBytes);
    // The expected tag must be set before the final step, which does the comparison. The sink then
    // gets one last call with zero bytes, so every sink has to accept n == 0.
    ok = ok && tag.size() == kTagBytes && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1
         && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(buffer.data()), &n) == 1 && sink(buffer.constData(), n);
    if (!ok)
        return changed();
    return {};
}

// Runs write into target, which is removed again unless it succeeds.
Status intoFile(const QString &target, const std::function<Status(QFile &)> &write)
{
    // An existing target is emptied on opening, so a later failure loses its old content too. If
    // the target cannot be opened, nothing is removed.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return io(out.errorString());
    // Only the user reads what is written here: a locked copy, or the clear copy of one.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Status done = write(out);
    // Buffered bytes may reach the disk only here, so a full disk can still turn a success into an
    // error.
    if (done.ok() && !out.flush())
        done = io(out.errorString());
    if (!done.ok()) {
        // Closed first, because some platforms refuse to remove an open file.
        out.close();
        QFile::remove(target);
    }
    return done;
}

} // namespace

QByteArray newKey()
{
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    // If OpenSSL has no random bytes to give, the system's generator fills the key as 32 / 4 = 8
    // words of 32 bits.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeyBytes) != 1)
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
    return key;
}

Form formOf(const QString &path)
{
    // Reads the header alone, at most 5 + 1 + 64 = 70 bytes, so the answer says nothing about
    // whether the rest is intact or which key opens it.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Form::Plain;
    Form form = Form::Plain;
    return readHeader(f, form) ? form : Form::Plain;
}

bool isEncrypted(const QString &path)
{
    return formOf(path) != Form::Plain;
}

QString boundId(const QString &path)
{
    QFile f(path);
    Form form = Form::Plain;
    const std::optional<QByteArray> id = f.open(QIODevice::ReadOnly) ? readHeader(f, form) : std::nullopt;
    return id && form == Form::Bound ? QString::fromLatin1(*id) : QString();
}

namespace {
// The header of the entry's copies, once the key is usable and the source is open for reading.
Result<QByteArray> openSource(QFile &in, const QByteArray &key, const QString &id)
{
    // All checks run before the caller opens its target, so a bad key, a bad id or a missing
    // source leaves an existing target as it was.
    const std::optional<QByteArray> header = boundHeader(id);
    if (key.size() != kKeyBytes || !header)
        return Error{Error::Code::Invalid, QStringLiteral("no usable key or entry")};
    if (!in.open(QIODevice::ReadOnly))
        return io(in.errorString());
    return *header;
}
} // namespace

Status encryptFile(const QString &source, const QString &target, const QByteArray &key, const QString &id)
{
    QFile in(source);
    const Result<QByteArray> header = openSource(in, key, id);
    if (!header.ok())
        return header.error();
    return intoFile(target, [&](QFile &out) -> Status {
        if (!encryptStream(in, out, key, header.value()))
            return io(QStringLiteral("could not encrypt the file"));
        return {};
    });
}

Status decryptFile(const QString &source, const QString &target, const QByteArray &key, const QString &id)
{
    QFile in(source);
    if (const Result<QByteArray> header = openSource(in, key, id); !header.ok())
        return header.error();
    // Plain bytes reach the target before the tag is checked; intoFile() removes them when the
    // check fails. The id converts without loss, since openSource() has accepted it.
    return intoFile(target, [&](QFile &out) {
        return decryptStream(in, key, id.toLatin1(),
                             [&out](const char *data, int n) { return out.write(data, n) == n; });
    });
}

Status verifyFile(const QString &source, const QByteArray &key, const QString &id)
{
    QFile in(source);
    if (const Result<QByteArray> header = openSource(in, key, id); !header.ok())
        return header.error();
    // The sink drops the bytes, yet the whole file must still be decrypted, because the tag covers
    // all of it.
    return decryptStream(in, key, id.toLatin1(), [](const char *, int) { return true; });
}

Status rebindFile(const QString &source, const QString &target, const QByteArray &key, const QString &id)
{
    QFile in(source);
    const Result<QByteArray> header = openSource(in, key, id);
    if (!header.ok())
        return header.error();
    return intoFile(target, [&](QFile &out) -> Status {
        // The new header and nonce go out before the old copy is read, so each decrypted chunk can
        // be sealed at once. Both copies use the same key.
        Sealer sealer;
        if (!sealer.begin(out, key, header.value()))
            return io(QStringLiteral("could not encrypt the file"));
        const Status opened = decryptStream(in, key, QByteArray(), [&sealer](const char *data, int n) {
            // The closing call with zero bytes is answered here and never reaches the sealer.
            return n == 0 || sealer.update(data, n);
        });
        if (!opened.ok())
            return opened;
        // Reached only after the old copy's tag was accepted, so altered data never gets a valid
        // new tag.
        if (!sealer.finish())
            return io(QStringLiteral("could not encrypt the file"));
        return {};
    });
}

Result<QByteArray> encryptBytes(const QByteArray &plain, const QByteArray &key, const QString &id)
{
    const std::optional<QByteArray> header = boundHeader(id);
    if (key.size() != kKeyBytes || !header)
        return Error{Error::Code::Invalid, QStringLiteral("no usable key or entry")};
    // QBuffer needs an array it may change, so it works on a copy; Qt shares the bytes until one
    // side writes.
    QByteArray source = plain;
    QBuffer in(&source);
    QByteArray sealed;
    QBuffer out(&sealed);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || !encryptStream(in, out, key, *header))
        return io(QStringLiteral("could not encrypt"));
    return sealed;
}

namespace {

Result<QByteArray> openBytes(const QByteArray &sealed, const QByteArray &key, const QByteArray &expected)
{
    if (key.size() != kKeyBytes)
        return Error{Error::Code::Invalid, QStringLiteral("no usable key")};
    QByteArray source = sealed;
    QBuffer in(&source);
    if (!in.open(QIODevice::ReadOnly))
        return io(QStringLiteral("could not decrypt"));
    QByteArray plain;
    // The bytes gather in plain and are returned only once the tag has been accepted.
    const Status opened = decryptStream(in, key, expected, [&plain](const char *data, int n) {
        plain.append(data, n);
        return true;
    });
    if (!opened.ok())
        return opened.error();
    return plain;
}

} // namespace

Result<QByteArray> decryptBytes(const QByteArray &sealed, const QByteArray &key, const QString &id)
{
    // An empty id has to be stopped here: passed on as the expected id it would ask for an unbound
    // record and open one.
    if (!boundHeader(id))
        return Error{Error::Code::Invalid, QStringLiteral("no usable entry")};
    return openBytes(sealed, key, id.toLatin1());
}

Result<QByteArray> decryptUnboundBytes(const QByteArray &sealed, const QByteArray &key)
{
    return openBytes(sealed, key, QByteArray());
}

bool isUnboundBytes(const QByteArray &sealed)
{
    // Looks at the magic alone; whether the record opens is decided by decryptUnboundBytes().
    return sealed.startsWith(QByteArray(kUnboundMagic, kMagicBytes));
}

} // namespace corvane::storage::VaultCipher
