/*
 * Maps a failed transfer to a text key, then to words from the downloads catalog. The error code
 * decides first, and only a network failure goes on to the transport detail. Several codes share
 * one key, and those without a text of their own end at a general one.
 */
#include "i18n/httpfailuretext.h"

#include "i18n/downloadpagestrings.h"
#include "platform/httpclient.h"

namespace corvane::i18n {

namespace {

QString transportKey(platform::HttpError::Transport transport)
{
    using Transport = platform::HttpError::Transport;
    // With no default label, compilers that check enum switches can point out an unhandled new
    // value; at run time it would get the network text.
    switch (transport) {
    case Transport::Reset:
        return QStringLiteral("failure_connection_reset");
    case Transport::TimedOut:
        return QStringLiteral("failure_timed_out");
    case Transport::Tls:
        return QStringLiteral("failure_secure_connection");
    case Transport::Refused:
    case Transport::Closed:
    case Transport::Other:
        break;
    }
    return QStringLiteral("failure_network_error");
}

} // namespace

QString httpFailureKey(const platform::HttpError &error)
{
    using Code = platform::HttpError::Code;
    switch (error.code) {
    case Code::Network:
        return transportKey(error.transport);
    case Code::HostNotFound:
        return QStringLiteral("failure_no_network");
    case Code::ConnectTimeout:
    case Code::IdleTimeout:
        return QStringLiteral("failure_timed_out");
    case Code::File:
        return QStringLiteral("failure_save_failed");
    case Code::RangeMismatch:
    case Code::RangeIgnored:
        return QStringLiteral("failure_range_ignored");
    case Code::InsecureRedirect:
    case Code::RedirectRefused:
        return QStringLiteral("failure_redirect_refused");
    // A cancelled transfer reads as a generic failure, so a caller that wants silence on cancel
    // has to check for it first.
    case Code::Cancelled:
    case Code::InvalidRequest:
    case Code::TooManyRedirects:
        break;
    }
    return QStringLiteral("failure_generic");
}

QString httpFailureText(const platform::HttpError &error)
{
    return DownloadStrings::get(httpFailureKey(error));
}

} // namespace corvane::i18n
