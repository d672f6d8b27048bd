#pragma once

#include "videosite/json.h"

#include <QString>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace corvane::platform {
struct HttpRequest;
struct HttpResponse;
struct HttpError;
} // namespace corvane::platform

namespace corvane::videosite {

// Failures come in two kinds. Recoverable ones (the SorvexException family, network failures,
// malformed text, JSON, XML or URLs, "Invalid type") are what `retry` repeats; defects (a bad
// argument, a failed type check, an impossible state) pass through it at once.

class RecoverableError : public std::runtime_error {
public:
    explicit RecoverableError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Text, JSON, XML, a number or a date that does not read.
class FormatError : public RecoverableError {
public:
    using RecoverableError::RecoverableError;
};

// A member of the wrong kind where the reader can live with a retry.
class InvalidTypeError : public RecoverableError {
public:
    using RecoverableError::RecoverableError;
};

// The HTTP client could not complete the exchange (refused, reset, time-out, host not found).
// message() is the client's technical detail for logs; what broke is httpError()'s code and
// transport, which is what callers sort by and what a screen words from the catalogs.
class NetworkError : public RecoverableError {
public:
    explicit NetworkError(const platform::HttpError &error);
    const platform::HttpError &httpError() const { return *m_error; }

private:
    std::shared_ptr<const platform::HttpError> m_error;
};

class Defect : public std::logic_error {
public:
    explicit Defect(const QString &message)
        : std::logic_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// An invalid argument: its name, the message and the rejected value.
class ArgumentError : public Defect {
public:
    ArgumentError(const QString &name, const QString &message, const QString &value)
        : Defect(message)
        , m_name(name)
        , m_value(value)
    {
    }
    QString name() const { return m_name; }
    QString value() const { return m_value; }

private:
    QString m_name;
    QString m_value;
};

// A failed type check, a required value missing, an impossible state, an index out of range.
class StateError : public Defect {
public:
    using Defect::Defect;
};

class SorvexException : public std::exception {
public:
    explicit SorvexException(const QString &message);
    const char *what() const noexcept override { return m_utf8.c_str(); }
    QString message() const { return m_message; }
    virtual QString className() const { return QStringLiteral("SorvexException"); }
    // What a failure of this kind takes from the retry budget.
    virtual int retryCost() const { return 1; }
    QString toString() const { return className() + QStringLiteral(": ") + m_message; }

private:
    QString m_message;
    std::string m_utf8;
};

class FatalFailureException : public SorvexException {
public:
    FatalFailureException(const platform::HttpRequest &request, const platform::HttpResponse &response);
    QString className() const override { return QStringLiteral("FatalFailureException"); }
    int retryCost() const override { return 3; }
};

class TransientFailureException : public SorvexException {
public:
    TransientFailureException(const platform::HttpRequest &request, const platform::HttpResponse &response);
    explicit TransientFailureException(const QString &message)
        : SorvexException(message)
    {
    }
    QString className() const override { return QStringLiteral("TransientFailureException"); }
};

class RequestLimitExceededException : public SorvexException {
public:
    RequestLimitExceededException(const platform::HttpRequest &request, const platform::HttpResponse &response);
    QString className() const override { return QStringLiteral("RequestLimitExceededException"); }
    int retryCost() const override { return 2; }
};

class HttpClientClosedException : public SorvexException {
public:
    HttpClientClosedException();
    QString className() const override { return QStringLiteral("HttpClientClosedException"); }
};

class VideoUnplayableException : public SorvexException {
public:
    static VideoUnplayableException unplayable(const QString &videoId, const QString &reason);
    QString className() const override { return QStringLiteral("VideoUnplayableException"); }
    int retryCost() const override { return 5; }

protected:
    explicit VideoUnplayableException(const QString &message)
        : SorvexException(message)
    {
    }
};

class VideoUnavailableException : public VideoUnplayableException {
public:
    explicit VideoUnavailableException(const QString &message)
        : VideoUnplayableException(message)
    {
    }
    static VideoUnavailableException unavailable(const QString &videoId);
    QString className() const override { return QStringLiteral("VideoUnavailableException"); }
};

class VideoRequiresPurchaseException : public VideoUnplayableException {
public:
    explicit VideoRequiresPurchaseException(const QString &videoId);
    static VideoRequiresPurchaseException preview(const QString &videoId, const QString &previewVideoId);
    QString className() const override { return QStringLiteral("VideoRequiresPurchaseException"); }

private:
    struct Message {};
    VideoRequiresPurchaseException(Message, const QString &message)
        : VideoUnplayableException(message)
    {
    }
};

// The text of a request and of a response inside messages and logs: method and redacted URL;
// status and reason.
QString requestText(const platform::HttpRequest &request);
QString responseText(const platform::HttpResponse &response);

// -1 for a defect (or anything unknown); else the retry cost of the failure.
int retryCostOf(const std::exception_ptr &failure);
// The text form of a failure for logs: class name and message.
QString failureLogLine(const std::exception_ptr &failure);

} // namespace corvane::videosite
