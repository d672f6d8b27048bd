// Feeds a password file the user imports (CSV from other browsers and password managers, or their
// JSON exports) to the importer's readers on the importer's size cap, as UTF-8 text.
#include "accounts/passwordfiles.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::accounts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024 * 1024) // the import's own limit
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const PasswordFiles::Parsed parsed = PasswordFiles::parsePasswordFile(text);
    (void)PasswordFiles::parsePasswordCsv(text);
    (void)PasswordFiles::parsePasswordJson(text);
    if (parsed.ok()) {
        for (const ImportedCredential &credential : parsed.value()) {
            (void)PasswordFiles::hostFromUrl(credential.url);
            (void)PasswordFiles::maskedPassword(credential.password);
        }
    }
    return 0;
}
