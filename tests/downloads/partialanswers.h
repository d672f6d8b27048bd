#pragma once

#include "support/scriptedhttpserver.h"

#include <QByteArray>

#include <optional>

namespace corvane::downloads::testing {

// Servers that hand out a part of a file where a whole answer belongs, or parts of another whole.
enum class PartialAnswer {
    ProbePart,            // the HEAD is a 206 with the first half's Content-Length and no Content-Range
    ProbePartWithTotal,   // the same, with "Content-Range: bytes 0-<half-1>/<size>"
    EveryPlainAnswerPart, // the HEAD as in ProbePart, and every GET without a range a 206 of the first half
    PartsOfAnotherTotal,  // a right HEAD; every ranged answer says the whole is 1000 bytes longer
    PartsOfUnknownTotal,  // a right HEAD; every ranged answer says "/*" for the whole
};

inline std::optional<std::pair<qint64, qint64>> askedRange(const QByteArray &header, qint64 size)
{
    if (!header.startsWith("bytes="))
        return std::nullopt;
    const QList<QByteArray> ends = header.mid(6).split('-');
    if (ends.size() != 2)
        return std::nullopt;
    const qint64 first = ends[0].toLongLong();
    const qint64 last = ends[1].isEmpty() ? size - 1 : qMin(ends[1].toLongLong(), size - 1);
    return std::pair(first, last);
}

inline testsupport::ScriptedHttpServer::Handler partialAnswers(QByteArray body, PartialAnswer kind, QByteArray type)
{
    return [body, kind, type](const testsupport::RecordedRequest &r) -> std::optional<testsupport::ScriptedResponse> {
        using testsupport::ScriptedResponse;
        const qint64 size = body.size();
        const qint64 half = size / 2;
        const QByteArray sizeText = QByteArray::number(size);
        auto response = ScriptedResponse::ok(body, type);
        response.rangesSupported = false;
        response.headers.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
        const bool partialProbe = kind == PartialAnswer::ProbePart || kind == PartialAnswer::ProbePartWithTotal
                                  || kind == PartialAnswer::EveryPlainAnswerPart;
        const auto firstHalf = [&](bool withRange) {
            response.status = 206;
            response.body = body.left(half);
            if (withRange)
                response.headers.append(
                    {QByteArray("Content-Range"), "bytes 0-" + QByteArray::number(half - 1) + '/' + sizeText});
        };
        if (r.method == "HEAD") {
            if (partialProbe)
                firstHalf(kind == PartialAnswer::ProbePartWithTotal);
            return response;
        }
        const auto range = askedRange(r.header("Range"), size);
        if (!range) {
            if (kind == PartialAnswer::EveryPlainAnswerPart)
                firstHalf(true);
            return response;
        }
        QByteArray total = sizeText;
        if (kind == PartialAnswer::PartsOfAnotherTotal)
            total = QByteArray::number(size + 1000);
        else if (kind == PartialAnswer::PartsOfUnknownTotal)
            total = "*";
        response.status = 206;
        response.body = body.mid(range->first, range->second - range->first + 1);
        response.headers.append({QByteArray("Content-Range"), "bytes " + QByteArray::number(range->first) + '-'
                                                                  + QByteArray::number(range->second) + '/' + total});
        return response;
    };
}

} // namespace corvane::downloads::testing
