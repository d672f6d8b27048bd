#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

namespace corvane::testsupport {

// The lines of one logging category (the extraction service's "corvane.extractors" unless told),
// kept while one test runs; every other message goes on to the handler that was installed before.
class LogCapture {
public:
    explicit LogCapture(const char *category = "corvane.extractors")
    {
        s_category = category;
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
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && context.category && qstrcmp(context.category, s_category) == 0)
            s_lines->append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline const char *s_category = nullptr;
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
};

// Every warning the QML engine gives while it lives: a TypeError or ReferenceError in a view's
// script, a binding loop, a property or signal a view names that is not there. Everything goes on
// to the handler that was installed before.
class QmlWarningLog {
public:
    QmlWarningLog()
    {
        s_lines = &m_lines;
        s_previous = qInstallMessageHandler(&QmlWarningLog::handle);
    }
    ~QmlWarningLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    static bool fromQml(const QMessageLogContext &context, const QString &message)
    {
        const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
        if (category == "qml" || category == "js" || category.startsWith("qt.qml"))
            return true;
        if (context.file && QByteArray(context.file).endsWith(".qml"))
            return true;
        static const QRegularExpression located(QStringLiteral("\\.qml:\\d+"));
        return located.match(message).hasMatch() || message.contains(QStringLiteral("Binding loop"));
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && type != QtDebugMsg && type != QtInfoMsg && fromQml(context, message))
            s_lines->append(message);
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
};

// Fails the running test function on a warning of the QML engine about a component it could not
// build or create ("QQmlComponent: Component is not ready" and the like), which a screen survives
// with a part of it missing. Call it in init() or at the start of a test function.
inline void failOnComponentWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QQmlComponent: ")));
}

} // namespace corvane::testsupport
