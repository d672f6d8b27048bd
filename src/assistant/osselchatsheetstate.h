#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::assistant {

class OsselAssistantService;

// The chat sheet's state: the conversation of the assistant service, the input line, the status
// line, and the sheet's height, which follows the on-screen keyboard (0.55 of the window without
// it, all of it with it). The sheet owns no conversation data.
class OsselChatSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    // The keyboard's height in logical pixels; above 16 counts as open.
    Q_PROPERTY(double keyboardInset READ keyboardInset WRITE setKeyboardInset NOTIFY sizeChanged)
    Q_PROPERTY(bool keyboardOpen READ keyboardOpen NOTIFY sizeChanged)
    Q_PROPERTY(double targetSize READ targetSize NOTIFY sizeChanged)
    // The sheet's height as a fraction of the window (0.3 to 1.0); dragging the sheet moves it.
    Q_PROPERTY(double sheetSize READ sheetSize WRITE setSheetSize NOTIFY sizeChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY sizeChanged)
    Q_PROPERTY(QVariantList conversation READ conversation NOTIFY serviceChanged)
    Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY serviceChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY serviceChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY serviceChanged)
    // "ossel_status_listening", "ossel_status_thinking" or "ossel_status_ready".
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY serviceChanged)
    // The voice replies: muted, and speaking right now.
    Q_PROPERTY(bool muted READ muted NOTIFY voiceChanged)
    Q_PROPERTY(bool speaking READ speaking NOTIFY voiceChanged)
    // The six suggestion chips' keys, in order.
    Q_PROPERTY(QStringList suggestionKeys READ suggestionKeys CONSTANT)
public:
    explicit OsselChatSheetState(QObject *parent = nullptr);

    static constexpr double kClosedSize = 0.55;
    static constexpr double kOpenSize = 1.0;
    static constexpr double kMinSize = 0.3;

    QString input() const { return m_input; }
    void setInput(const QString &text);
    double keyboardInset() const { return m_keyboardInset; }
    void setKeyboardInset(double inset);
    bool keyboardOpen() const { return m_keyboardInset > 16; }
    double targetSize() const { return m_targetSize; }
    double sheetSize() const { return m_sheetSize; }
    void setSheetSize(double size);
    double cornerRadius() const { return keyboardOpen() ? 16 : 24; }
    QVariantList conversation() const;
    bool hasMessages() const;
    bool busy() const;
    bool listening() const;
    QString statusKey() const;
    QStringList suggestionKeys() const;
    bool muted() const;
    bool speaking() const;
    // The speaker button: stops a reply being spoken, then flips the mute.
    Q_INVOKABLE void toggleMute();

    // Sends the text, or the input line when none is given; blank sends nothing and keeps the line.
    Q_INVOKABLE void send(const QString &text = QString());
    Q_INVOKABLE void clearConversation();
    // The accept and cancel buttons under a reply that asks before it acts.
    Q_INVOKABLE void answerConfirmation(int index, bool accept);
    // The microphone: stops listening while listening, else records one request and sends it.
    Q_INVOKABLE void toggleListening();
    // A drag of dy pixels (down is positive) over the suggestions, which scroll by contentY in at
    // most maxContentY: upwards the sheet grows to full height and then the list scrolls;
    // downwards the list scrolls back to its top and then the sheet shrinks to its smallest.
    // Returns the list's new contentY.
    Q_INVOKABLE double dragSuggestions(double dy, double windowHeight, double contentY, double maxContentY);
    // Brings the sheet to the height that fits the keyboard.
    Q_INVOKABLE void ensureSheetMatchesKeyboard(double inset);

    // The service the sheet shows (the process-wide one unless a test gives another).
    void setService(OsselAssistantService *service);

signals:
    void inputChanged();
    void sizeChanged();
    void serviceChanged();
    void voiceChanged();
    // The list should scroll to its end (after every change of the conversation).
    void scrollToEndRequested();

private:
    QPointer<OsselAssistantService> m_service;
    QString m_input;
    double m_keyboardInset = 0;
    double m_targetSize = kClosedSize;
    double m_sheetSize = kClosedSize;
};

} // namespace corvane::assistant
