// Feeds an extension package (CRX2, CRX3 or a bare ZIP, as an XPI is) to the steps an install takes
// before anything is written: the CRX header, the signature check a store install makes, the ZIP
// directory, each entry's bytes (on the archive's own size cap), the permission preview shown before
// installing, and the installer's reading of the package (the manifest, its "__MSG_" names, icon,
// pages, request rules and content-script blocks).
#include "quietlog.h"

#include "filtering/crxsignature.h"
#include "filtering/extensionarchive.h"
#include "filtering/extensionpackage.h"
#include "filtering/userscriptservice.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace corvane::filtering;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(UserScriptService::kMaxPackageBytes))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The seed corpus signs its CRX packages with the key of this id.
    (void)CrxSignature::verify(bytes, QStringLiteral("mpkilkkfhpalilodhoeanmlfgedmbgkn"));
    (void)UserScriptService::inspectCrxBytes(bytes, std::nullopt);
    (void)detail::preparePackage(bytes, std::nullopt, QStringLiteral("about:xpi"));

    const auto zip = UserScriptService::extractZip(bytes);
    if (!zip)
        return 0;
    const auto archive = ExtensionArchive::open(*zip);
    if (!archive)
        return 0;
    int read = 0;
    for (int i = 0; i < archive->count() && read < 16; ++i) {
        if (archive->entries().at(i).isDir)
            continue;
        const auto entry = archive->read(i);
        if (entry && entry->size() != archive->entries().at(i).size)
            __builtin_trap(); // an entry read is exactly as long as the archive states
        ++read;
    }
    (void)UserScriptService::resolveMessage(QStringLiteral("__MSG_appName__"), *archive);
    return 0;
}
