#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

namespace corvane::testsupport {

// The messages a filter takes, kept while one test runs (the lines of one logging category, the
// extraction service's "corvane.extractors" unless told). Every other message goes on to the handler
// that was installed before; with passOn, the taken ones too.
class LogCapture {
public:
    using Filter = bool (*)(QtMsgType type, const QMessageLogContext &context, const QString &message);

    explicit LogCapture(const char *category = "corvane.extractors")
        : LogCapture(&inCategory, false)
    {
        s_category = category;
    }
    LogCapture(Filter filter, bool passOn)
    {
        s_filter = filter;
        s_passOn = passOn;
        s_lines = &m_lines;
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    static bool inCategory(QtMsgType, const QMessageLogContext &context, const QString &)
    {
        return context.category && qstrcmp(context.category, s_category) == 0;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const bool taken = s_lines && s_filter && s_filter(type, context, message);
        if (taken)
            s_lines->append(message);
        if ((!taken || s_passOn) && s_previous)
            s_previous(type, context, message);
    }
    static inline const char *s_category = nullptr;
    static inline Filter s_filter = nullptr;
    static inline bool s_passOn = false;
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
};

// A warning of the QML engine: a TypeError or ReferenceError in a view's script, a binding loop, a
// property or signal a view names that is not there. A filter for LogCapture.
inline bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    if (category == "qml" || category == "js" || category.startsWith("qt.qml"))
        return true;
    if (context.file && QByteArray(context.file).endsWith(".qml"))
        return true;
    static const QRegularExpression located(QStringLiteral("\\.qml:\\d+"));
    return located.match(message).hasMatch() || message.contains(QStringLiteral("Binding loop"));
}

// Fails the running test function on a warning of the QML engine about a component it could not
// build or create ("QQmlComponent: Component is not ready" and the like), which a screen survives
// with a part of it missing. Call it in init() or at the start of a test function.
inline void failOnComponentWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QQmlComponent: ")));
}

} // namespace corvane::testsupport
