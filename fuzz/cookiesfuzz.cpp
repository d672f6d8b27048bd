// Feeds cookie text from outside to its two readers: the set-cookie values of the video site's watch
// page (joined by "," as the client joins them) and a page's document.cookie, as the sign-in capture
// gets it back from a script (a JSON string, or the bare text).
#include "videosite/watchpage.h"
#include "webview/cookiejar.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The network stack hands over no header block near this long.
    if (size > 1024 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const corvane::videosite::Cookies cookies = corvane::videosite::WatchPage::parseCookies(text);
    if (cookies.size() < 3)
        __builtin_trap(); // the consent and language cookies are always there
    const auto parsed = corvane::webview::CookieJar::parseCookieText(corvane::webview::CookieJar::decodeJsString(text));
    for (const auto &[name, value] : parsed) {
        if (name.isEmpty())
            __builtin_trap(); // a part without a name is skipped
    }
    return 0;
}
