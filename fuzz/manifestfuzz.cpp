// Feeds an extension's manifest to the permission review's reader, as the review reads it out of a
// package before the user is asked: the input up to its first NUL byte is manifest.json, the rest
// (when there is a NUL) the English messages.json its "__MSG_" name is looked up in. The harness packs
// both, stored, into a ZIP as a package holds them, then reads the package as the review and the
// installer do. A manifest past the review's cap is refused whatever it holds; a preview's lists come
// out sorted and without duplicates.
#include "quietlog.h"

#include "filtering/extensionpackage.h"
#include "filtering/userscriptservice.h"

#include <QBuffer>
#include <QByteArray>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace corvane::filtering;

namespace {

bool addStored(QuaZip &zip, const QString &name, const QByteArray &bytes)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0))
        return false;
    const bool wrote = file.write(bytes) == bytes.size();
    file.close();
    return wrote && file.getZipError() == 0;
}

QByteArray packageOf(const QByteArray &manifest, const std::optional<QByteArray> &messages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    bool whole = addStored(zip, QStringLiteral("manifest.json"), manifest);
    if (whole && messages)
        whole = addStored(zip, QStringLiteral("_locales/en/messages.json"), *messages);
    zip.close();
    return whole && zip.getZipError() == 0 ? bytes : QByteArray();
}

bool sortedAndSingle(const QStringList &list)
{
    return std::adjacent_find(list.begin(), list.end(), [](const QString &a, const QString &b) { return !(a < b); }) == list.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A manifest needs kilobytes; past twice the review's cap nothing new is reached.
    if (size > 2 * size_t(UserScriptService::kMaxManifestBytes) + 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray manifest = split < 0 ? input : input.left(split);
    const std::optional<QByteArray> messages = split < 0 ? std::nullopt : std::optional<QByteArray>(input.mid(split + 1));
    const QByteArray package = packageOf(manifest, messages);
    if (package.isEmpty())
        __builtin_trap(); // the harness's own packing
    const auto preview = UserScriptService::inspectCrxBytes(package, std::nullopt);
    if (preview) {
        if (manifest.size() > UserScriptService::kMaxManifestBytes)
            __builtin_trap(); // read past the review's cap
        if (!sortedAndSingle(preview->permissions) || !sortedAndSingle(preview->hostPermissions)
            || !sortedAndSingle(preview->optionalPermissions))
            __builtin_trap();
    }
    (void)detail::preparePackage(package, std::nullopt, QStringLiteral("about:xpi"));
    return 0;
}
