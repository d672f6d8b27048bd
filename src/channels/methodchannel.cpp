/*
 * Carries named method calls between the host and the application module inside one process.
 * invoke() finds the channel's handler, copies the arguments into codec form and passes the
 * handler a Responder, whose shared state lets one reply through to the caller. call() wraps the
 * same path in a coroutine and copes with a reply that comes before or after invoke() returns.
 * Nothing here locks, so the handler table and the reply flag must not be used from several
 * threads at once.
 */
#include "channels/methodchannel.h"

#include "channels/logging.h"

#include <coroutine>

namespace corvane::channels {

namespace {

// Checks the stored type before reading, because QVariant would otherwise convert: the string "5"
// asked for as an integer gives nullopt, not 5.
template <typename T>
std::optional<T> typedArg(const QVariant &arguments, const QString &key)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = arguments.toMap();
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    const int type = it->typeId();
    if constexpr (std::is_same_v<T, QString>) {
        if (type == QMetaType::QString)
            return it->toString();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (type == QMetaType::Bool)
            return it->toBool();
    } else if constexpr (std::is_same_v<T, qint64>) {
        // A double is refused even when it is whole: 3.0 gives nullopt here, while an int 3 gives
        // 3.
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
            || type == QMetaType::ULongLong)
            return it->toLongLong();
    } else if constexpr (std::is_same_v<T, double>) {
        // Integers are welcome as doubles, so a caller may send 2 where 2.0 is meant.
        if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
            || type == QMetaType::LongLong)
            return it->toDouble();
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> MethodCall::stringArg(const QString &key) const { return typedArg<QString>(arguments, key); }
std::optional<qint64> MethodCall::intArg(const QString &key) const { return typedArg<qint64>(arguments, key); }
std::optional<double> MethodCall::doubleArg(const QString &key) const { return typedArg<double>(arguments, key); }
std::optional<bool> MethodCall::boolArg(const QString &key) const { return typedArg<bool>(arguments, key); }

MethodReply MethodReply::success(const QVariant &value)
{
    MethodReply r;
    r.kind = Kind::Success;
    // Replies are converted just as arguments are, so a handler's value outside the codec reaches
    // the caller as null.
    r.value = toCodecValue(value);
    return r;
}

MethodReply MethodReply::error(const QString &code, const QString &message, const QVariant &details)
{
    MethodReply r;
    r.kind = Kind::Error;
    r.code = code;
    r.message = message;
    r.details = toCodecValue(details);
    return r;
}

MethodReply MethodReply::notImplemented()
{
    // A default-made reply already has the NotImplemented kind.
    return MethodReply{};
}

bool isCodecValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // Recurses through nested lists and maps: one foreign element at any depth fails the whole
        // value, and an empty list passes.
        return std::all_of(list.begin(), list.end(), isCodecValue);
    }
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.begin(), map.end(), isCodecValue);
    }
    default:
        return false;
    }
}

QVariant toCodecValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Int 7 and LongLong 7 both leave as a 64-bit 7, so the receiver meets one integer type.
        return QVariant(value.toLongLong());
    case QMetaType::QStringList: {
        // A string list becomes a plain variant list, so the receiver has a single list type to
        // check for.
        QVariantList out;
        for (const QString &s : value.toStringList())
            out.append(s);
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &v : value.toList())
            out.append(toCodecValue(v));
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), toCodecValue(it.value()));
        return out;
    }
    // Null ends here too, along with types the switch does not list, such as UInt and Float;
    // senders need to turn those into a listed type first.
    default:
        return QVariant();
    }
}

// Shared by all copies of one Responder. A handler that answers later keeps a copy; when the last
// copy goes, the destructor sends the error if nothing was replied.
struct Responder::State {
    Sink sink;
    bool replied = false;
    ~State()
    {
        // The sink is tested because calling an empty std::function throws, and an exception
        // leaving a destructor ends the program.
        if (!replied && sink)
            sink(MethodReply::error(QStringLiteral("no_reply"),
                                    QStringLiteral("The handler finished without a reply.")));
    }
};

Responder::Responder(Sink sink)
    : m_state(std::make_shared<State>())
{
    m_state->sink = std::move(sink);
}

void Responder::success(const QVariant &value) const { reply(MethodReply::success(value)); }

void Responder::error(const QString &code, const QString &message, const QVariant &details) const
{
    reply(MethodReply::error(code, message, details));
}

void Responder::notImplemented() const { reply(MethodReply::notImplemented()); }

void Responder::reply(MethodReply reply) const
{
    if (m_state->replied) {
        qCWarning(lcChannels) << "second reply dropped";
        return;
    }
    // Set before the sink runs, so a second reply made from inside the sink is dropped and the
    // destructor stays quiet even if the sink throws.
    m_state->replied = true;
    if (m_state->sink)
        m_state->sink(std::move(reply));
}

bool Responder::replied() const { return m_state->replied; }

ChannelRegistry &ChannelRegistry::instance()
{
    static ChannelRegistry registry;
    return registry;
}

ChannelRegistry::ChannelRegistry(QObject *parent)
    : QObject(parent)
{
}

void ChannelRegistry::setHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool ChannelRegistry::hasHandler(const QString &channel) const { return m_handlers.contains(channel); }

void ChannelRegistry::invoke(const QString &channel, const QString &method, const QVariant &arguments,
                             std::function<void(const MethodReply &)> onReply)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd()) {
        onReply(MethodReply::notImplemented());
        return;
    }
    // Arguments cross by copy in codec form, so neither side shares state with the other.
    const MethodCall call{method, toCodecValue(arguments)};
    // A copy, because the handler may replace or remove its own channel while it runs, which would
    // destroy the stored function under it.
    const MethodHandler handler = *it;
    // This local is one of the owners of the reply state. If the handler keeps no copy and does
    // not answer, the no_reply error goes out as this function returns.
    Responder responder([onReply = std::move(onReply)](MethodReply reply) { onReply(reply); });
    try {
        handler(call, responder);
    } catch (const std::exception &e) {
        // If the handler had already replied before it threw, this error is the second reply and
        // is dropped with a warning.
        responder.error(QStringLiteral("handler_failed"), QString::fromUtf8(e.what()));
    } catch (...) {
        responder.error(QStringLiteral("handler_failed"), QStringLiteral("The handler failed."));
    }
}

namespace {

// Awaits one reply. Always a named local: GCC 12 destroys a temporary awaiter made inside the
// co_await expression twice, and the shared flags below would lose a reference each time.
struct ReplyAwaiter {
    ChannelRegistry *registry;
    QString channel;
    QString method;
    QVariant arguments;
    MethodReply result;
    std::shared_ptr<bool> suspended = std::make_shared<bool>(false);
    std::shared_ptr<bool> done = std::make_shared<bool>(false);

    bool await_ready() const noexcept { return false; }
    // The reply may come while invoke() is still running. Then done is true and suspended is
    // false, so the callback must not resume, and returning false continues the coroutine.
    // Otherwise suspended becomes true, and the later callback stores the result and resumes.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        auto suspendedFlag = suspended;
        auto doneFlag = done;
        registry->invoke(channel, method, arguments, [this, handle, suspendedFlag, doneFlag](const MethodReply &r) {
            result = r;
            *doneFlag = true;
            if (*suspendedFlag)
                handle.resume();
        });
        if (*done)
            return false; // answered synchronously: carry on without suspending
        *suspended = true;
        return true;
    }
    // Moves the result out, so it can be awaited once only.
    MethodReply await_resume() { return std::move(result); }
};

} // namespace

// A QCoro task starts running at once, so the reference parameters are copied into the awaiter
// before the first suspension and need not outlive the call.
QCoro::Task<MethodReply> ChannelRegistry::call(const QString &channel, const QString &method,
                                               const QVariant &arguments)
{
    ReplyAwaiter awaiter{this, channel, method, arguments, {}};
    co_return co_await awaiter;
}

} // namespace corvane::channels
