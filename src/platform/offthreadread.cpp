/*
 * Reads JSON off the caller's thread in two gates, the text's size before a worker is asked and
 * the estimated tree on the worker, and keeps the watch that readOffThread copies for each read.
 */
#include "platform/offthreadread.h"

#include "platform/orderedjson.h"

#include <mutex>

namespace corvane::platform {

namespace {
std::mutex watchLock;
// Hands out a reference, so watchLock must be held for as long as it is used.
std::function<void()> &watchSlot()
{
    static std::function<void()> watch;
    return watch;
}
} // namespace

std::function<void()> detail::offThreadReadWatch()
{
    std::lock_guard<std::mutex> locked(watchLock);
    return watchSlot();
}

void setOffThreadReadWatchForTests(std::function<void()> watch)
{
    std::lock_guard<std::mutex> locked(watchLock);
    watchSlot() = std::move(watch);
}

QCoro::Task<JsonRead> readJsonOffThread(QByteArray text, qint64 maxBytes, CancelToken stop)
{
    JsonRead out;
    if (text.size() > maxBytes) {
        out.outcome = JsonRead::Outcome::TooLarge;
        out.error = QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes);
        co_return out;
    }
    // The closure owns the text, since a cancelled wait ends this coroutine while the worker may
    // still be reading.
    auto reading = readOffThread(stop, [text = std::move(text)] {
        JsonRead read;
        // A text whose values would take far more memory than the text is refused unread.
        if (qtJsonLimit(text) == JsonLimit::TooLarge) {
            read.outcome = JsonRead::Outcome::TooLarge;
            read.error = QStringLiteral("The answer's values would take more than %1 MiB").arg(kMaxJsonTreeBytes >> 20);
            return read;
        }
        // Set even when parsing fails: a syntax error shows only in error and a null document.
        read.outcome = JsonRead::Outcome::Read;
        QJsonParseError error;
        read.document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            read.error = error.errorString();
        return read;
    });
    std::optional<JsonRead> read = co_await std::move(reading);
    // No value means the read was cancelled, and out keeps its default outcome, Stopped.
    if (read)
        out = std::move(*read);
    co_return out;
}

} // namespace corvane::platform
