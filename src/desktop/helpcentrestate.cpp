/*
 * Backs the help centre's question list and its chat, both fed by one fixed table of catalog keys.
 * The list keeps positions in that table and filters them by the displayed texts. The chat appends
 * the user's message, shows itself as typing, and after a timed pause appends the text getResponse
 * picks. Texts are looked up when needed, while messages already in the chat keep the wording they
 * were added with.
 */
#include "desktop/helpcentrestate.h"

#include "i18n/accountstrings.h"
#include "platform/clock.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

namespace {

QString text(const QString &key) { return i18n::FAQStrings::get(key); }

} // namespace

// Built on the first call and constant afterwards, so positions held by FAQPageState stay valid.
// The topic order is both the screen order and the order in which the chat looks for an answer.
const QList<FAQItem> &faqData()
{
    static const QList<FAQItem> items = [] {
        QList<FAQItem> out;
        for (const char *topic : {"what_is_corvane", "how_to_use_browser", "supported_social_media", "download_images",
                                  "download_music", "download_videos_social_media", "locked_folder_feature",
                                  "app_not_downloading", "app_crashing", "data_safe", "change_app_theme", "corvane_offline",
                                  "contact_support", "share_app"}) {
            const QString name = QString::fromLatin1(topic);
            out.append({u"faq_question_"_s + name, u"faq_answer_"_s + name});
        }
        return out;
    }();
    return items;
}

FAQPageState::FAQPageState(QObject *parent)
    : QObject(parent)
    , m_filtered(matching(QString()))
{
}

QVariantList FAQPageState::filteredFAQs() const
{
    QVariantList out;
    for (int i : m_filtered)
        out.append(QVariantMap{{u"questionKey"_s, faqData().at(i).questionKey}, {u"answerKey"_s, faqData().at(i).answerKey}});
    return out;
}

// Compares in lower case and by substring. The query is not trimmed, so a lone space lists just
// the entries that contain a space; an empty query lists all.
QList<int> FAQPageState::matching(const QString &query)
{
    QList<int> out;
    const QString q = query.toLower();
    for (int i = 0; i < faqData().size(); ++i) {
        if (q.isEmpty() || text(faqData().at(i).questionKey).toLower().contains(q)
            || text(faqData().at(i).answerKey).toLower().contains(q))
            out.append(i);
    }
    return out;
}

void FAQPageState::filterQuestions(const QString &query)
{
    m_filtered = matching(query);
    emit filteredChanged();
}

AIChatBotState::AIChatBotState(QObject *parent)
    : QObject(parent)
{
}

QVariantList AIChatBotState::messages() const
{
    QVariantList out;
    for (const ChatMessage &m : m_messages)
        out.append(QVariantMap{{u"text"_s, m.text}, {u"isUser"_s, m.isUser}, {u"time"_s, formatTime(m.timestamp)}});
    return out;
}

// The time is turned to local here, and formatTime prints it as stored.
void AIChatBotState::append(const QString &message, bool isUser)
{
    m_messages.append({message, isUser, platform::Clock::instance().now().toLocalTime()});
    emit messagesChanged();
}

void AIChatBotState::greet() { append(text(u"welcome_message"_s), false); }

void AIChatBotState::handleSubmitted(const QString &message)
{
    // Refusing input while typing keeps one answer pending at a time, so questions and answers
    // alternate.
    if (m_typing || message.trimmed().isEmpty())
        return;
    append(message, true);
    m_typing = true;
    emit typingChanged();
    scrollToBottom();
    // bounded(1500) yields 0 to 1499, so the pause lasts 500 to 1999 ms.
    const int pause = 500 + int(QRandomGenerator::global()->bounded(1500));
    // The message is captured by value because the caller's reference may be gone when the timer
    // fires.
    platform::Clock::instance().singleShot(pause, this, [this, message] {
        m_typing = false;
        emit typingChanged();
        append(getResponse(message), false);
        scrollToBottom();
    });
}

void AIChatBotState::scrollToBottom()
{
    // The request follows 100 ms later, whereas append signals the new message at once, so the
    // view hears of the message before it is asked to scroll.
    platform::Clock::instance().singleShot(100, this, [this] { emit scrollToBottomRequested(); });
}

// Expects lowerInput in lower case already, as only the keywords are lowered here. The catalog
// text is a comma-separated list.
bool AIChatBotState::matchesKeywords(const QString &lowerInput, const QString &listKey)
{
    const QStringList pieces = text(listKey).split(u',');
    for (const QString &piece : pieces) {
        const QString keyword = piece.trimmed().toLower();
        // The empty check matters: each text contains the empty string, so a trailing comma in the
        // list would otherwise match all input.
        if (!keyword.isEmpty() && lowerInput.contains(keyword))
            return true;
    }
    return false;
}

QStringList AIChatBotState::extractKeywords(const QString &input)
{
    // Letters outside ASCII split words, as the rule's character class has no Unicode mode.
    QString cleaned = input;
    for (QChar &c : cleaned) {
        const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!word && !c.isSpace())
            c = u' ';
    }
    QStringList out;
    for (const QString &piece : cleaned.split(u' ')) {
        // Short words are dropped as too common to point to a question: "how to download music?"
        // leaves "download" and "music".
        if (piece.size() > 3)
            out.append(piece);
    }
    return out;
}

// The first rule that matches decides: greeting, thanks, the questions, the topics, then the
// fallback.
QString AIChatBotState::getResponse(const QString &input)
{
    const QString lower = input.toLower();
    if (matchesKeywords(lower, u"chat_keyword_greeting"_s))
        return text(u"chat_greeting"_s);
    if (matchesKeywords(lower, u"chat_keyword_thanks"_s))
        return text(u"chat_thank_you"_s);
    for (const FAQItem &item : faqData()) {
        // One shared word is enough, and it may sit inside a longer word of the input. Earlier
        // questions in faqData therefore take precedence.
        for (const QString &word : extractKeywords(text(item.questionKey).toLower())) {
            if (lower.contains(word))
                return text(item.answerKey);
        }
    }
    // Order counts here too: input that matches both the music and the downloads keywords gets the
    // music answer.
    static const std::pair<const char *, const char *> topics[] = {
        {"chat_keyword_subtitles", "chat_subtitles"}, {"chat_keyword_locked_folder", "chat_locked_folder"}, {"chat_keyword_widgets", "chat_widgets"}, {"chat_keyword_themes", "chat_themes"}, {"chat_keyword_music", "chat_music"}, {"chat_keyword_video", "chat_video"}, {"chat_keyword_downloads", "chat_downloads"}, {"chat_keyword_browser", "chat_browser"}, {"chat_keyword_problem", "chat_problem"}, {"chat_keyword_languages", "chat_languages"}, {"chat_keyword_privacy", "chat_privacy"}, {"chat_keyword_share", "chat_share_app"}, {"chat_keyword_contact", "chat_contact_support"}};
    for (const auto &[keywords, answer] : topics) {
        if (matchesKeywords(lower, QString::fromLatin1(keywords)))
            return text(QString::fromLatin1(answer));
    }
    return text(u"chat_fallback"_s);
}

QString AIChatBotState::formatTime(const QDateTime &time) { return time.toString(u"HH:mm"_s); }

} // namespace corvane::desktop
