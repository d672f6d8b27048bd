#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace corvane::channels {

// One method call: a method name and arguments made of codec values.
struct MethodCall {
    QString method;
    QVariant arguments;

    // Typed access to map arguments; a missing key or a value of another type gives std::nullopt.
    std::optional<QString> stringArg(const QString &key) const;
    std::optional<qint64> intArg(const QString &key) const;
    std::optional<double> doubleArg(const QString &key) const;
    std::optional<bool> boolArg(const QString &key) const;
};

// The one reply a call gets.
struct MethodReply {
    enum class Kind { Success,
                      Error,
                      NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString code;
    QString message;
    QVariant details;

    static MethodReply success(const QVariant &value = {});
    static MethodReply error(const QString &code, const QString &message, const QVariant &details = {});
    static MethodReply notImplemented();
    bool isSuccess() const { return kind == Kind::Success; }
};

// True when the value is made only of the standard codec's types: null, bool, int, double, string,
// bytes, list, map (string keys).
bool isCodecValue(const QVariant &value);
// Copies the value into its codec form (ints widened to 64 bits, lists and maps copied deeply);
// values outside the codec become null.
QVariant toCodecValue(const QVariant &value);

// Hands a handler's answer back to the caller. The first reply wins; a handler that drops its
// responder without replying sends an error, so every call gets exactly one reply.
class Responder {
public:
    using Sink = std::function<void(MethodReply)>;
    explicit Responder(Sink sink);
    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    void notImplemented() const;
    void reply(MethodReply reply) const;
    bool replied() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using MethodHandler = std::function<void(const MethodCall &, const Responder &)>;

// The in-process registry of named method channels between the host and the application module.
// Each channel has at most one handler; a call to a channel without one, or to a method its handler
// does not know, is answered with not-implemented.
class ChannelRegistry : public QObject {
    Q_OBJECT
public:
    static ChannelRegistry &instance();

    explicit ChannelRegistry(QObject *parent = nullptr);

    // Replaces any previous handler of the channel; a null handler removes it.
    void setHandler(const QString &channel, MethodHandler handler);
    bool hasHandler(const QString &channel) const;

    // Calls a method; onReply runs exactly once, possibly before this returns.
    void invoke(const QString &channel, const QString &method, const QVariant &arguments,
                std::function<void(const MethodReply &)> onReply);
    QCoro::Task<MethodReply> call(const QString &channel, const QString &method,
                                  const QVariant &arguments = {});

private:
    QHash<QString, MethodHandler> m_handlers;
};

} // namespace corvane::channels
