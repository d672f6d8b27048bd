#include "platform/sharesheet.h"

#include <QPointer>

namespace corvane::platform {

namespace {

QPointer<ShareSheet> g_installed;

} // namespace

ShareSheet::~ShareSheet() = default;

ShareSheet &ShareSheet::instance()
{
    if (!g_installed) {
        static UnavailableShareSheet none;
        return none;
    }
    return *g_installed;
}

void ShareSheet::setInstance(ShareSheet *sheet)
{
    g_installed = sheet;
}

QCoro::Task<ShareOutcome> ShareSheet::share(ShareRequest request)
{
    if (request.files.isEmpty() && request.text.trimmed().isEmpty())
        co_return ShareOutcome::Dismissed;
    co_return co_await present(std::move(request));
}

QCoro::Task<ShareOutcome> UnavailableShareSheet::present(ShareRequest)
{
    co_return ShareOutcome::Unavailable;
}

QCoro::Task<ShareOutcome> FakeShareSheet::present(ShareRequest request)
{
    requests.append(request);
    co_return outcome;
}

} // namespace corvane::platform
