#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::desktop {

// One question of the help centre by its catalog keys.
struct FAQItem {
    QString questionKey;
    QString answerKey;
};
// The help centre's questions in screen order; the help chat scans them in the same order.
const QList<FAQItem> &faqData();

// The help centre's question list: every entry, or those whose question or answer (as the user
// reads them) holds the query.
class FAQPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {questionKey, answerKey} of each entry listed.
    Q_PROPERTY(QVariantList filteredFAQs READ filteredFAQs NOTIFY filteredChanged)
public:
    explicit FAQPageState(QObject *parent = nullptr);

    QVariantList filteredFAQs() const;
    Q_INVOKABLE void filterQuestions(const QString &query);
    // The positions in faqData of the entries a query lists.
    static QList<int> matching(const QString &query);

signals:
    void filteredChanged();

private:
    QList<int> m_filtered;
};

// The help centre's offline chat: a typed question is answered, after a short pause with a
// typing indicator, by one ready-made text chosen by fixed keyword rules. Nothing leaves the
// device and nothing is stored.
class AIChatBotState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {text, isUser, time} of each message, oldest first.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(bool isTyping READ isTyping NOTIFY typingChanged)
public:
    explicit AIChatBotState(QObject *parent = nullptr);

    QVariantList messages() const;
    bool isTyping() const { return m_typing; }

    // Adds the greeting (the view calls it after its first frame).
    Q_INVOKABLE void greet();
    // The composer's text; nothing while an answer is pending or for a blank text.
    Q_INVOKABLE void handleSubmitted(const QString &text);

    static QString getResponse(const QString &input);
    static bool matchesKeywords(const QString &lowerInput, const QString &listKey);
    static QStringList extractKeywords(const QString &text);
    static QString formatTime(const QDateTime &time);

signals:
    void messagesChanged();
    void typingChanged();
    // The view scrolls its list to the end.
    void scrollToBottomRequested();

private:
    struct ChatMessage {
        QString text;
        bool isUser = false;
        QDateTime timestamp;
    };
    void append(const QString &text, bool isUser);
    void scrollToBottom();

    QList<ChatMessage> m_messages;
    bool m_typing = false;
};

} // namespace corvane::desktop
