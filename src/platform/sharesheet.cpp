/*
 * Screens out empty share requests, then leaves the rest to the subclass's present().
 */
#include "platform/sharesheet.h"

namespace corvane::platform {

ShareSheet::~ShareSheet() = default;

QCoro::Task<ShareOutcome> ShareSheet::share(ShareRequest request)
{
    // Text of nothing but spaces counts as none, and a subject alone is not enough.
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
