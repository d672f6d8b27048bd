#pragma once

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::accounts {

class BrowserAccountService;

// The anonymous set-up page: the chosen emoji and colour (first drawn at random), the nickname, and
// the start button that creates the account.
class AnonSetupState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList emojis READ emojis CONSTANT)
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
    Q_PROPERTY(QString emoji READ emoji WRITE setEmoji NOTIFY choiceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY choiceChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY choiceChanged)
    // What the avatar draws on the chosen colour: near-black or white, see inkOn.
    Q_PROPERTY(QColor ink READ ink NOTIFY choiceChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
public:
    static constexpr int nicknameLimit = 24;
    // How much of the colour the avatar's gradient keeps at its faded end, over the page's ground.
    static constexpr double fadedShare = 0.8;
    // What the avatar's ink reaches on every point of its gradient: what text needs.
    static constexpr double inkRatio = 4.5;

    // The ink of an avatar of this colour: near-black or white, whichever reads better on it,
    // the dark one darkened further when only that reaches inkRatio on the colour.
    static QRgb inkOn(QRgb colour);
    // The avatar's faded end: the colour laid at fadedShare over the page's ground, its lightness
    // moved back towards the colour, where needed, until the ink still reads inkRatio on it.
    static QRgb fadedEndOf(QRgb colour, QRgb ground);

    explicit AnonSetupState(BrowserAccountService &service, QObject *parent = nullptr);

    QStringList emojis() const;
    QVariantList colors() const;
    QString emoji() const { return m_emoji; }
    QColor color() const { return QColor::fromRgba(m_color); }
    QString nickname() const { return m_nickname; }
    bool creating() const { return m_creating; }
    QColor ink() const { return QColor::fromRgba(inkOn(m_color)); }
    // A colour's faded end over the page's ground (fadedEndOf).
    Q_INVOKABLE QColor fadedEnd(const QColor &colour, const QColor &ground) const
    {
        return QColor::fromRgba(fadedEndOf(colour.rgba(), ground.rgba()));
    }
    void setEmoji(const QString &emoji);
    void setColor(const QColor &color);
    void setNickname(const QString &nickname);

    Q_INVOKABLE void create();

signals:
    void choiceChanged();
    void creatingChanged();
    // The account exists: back to the account page.
    void finished();

protected:
    // For the view an engine makes, which takes the account from its engine's table.
    AnonSetupState();

private:
    friend class AnonSetupView;
    BrowserAccountService *m_service = nullptr;
    QString m_emoji;
    quint32 m_color = 0;
    QString m_nickname;
    bool m_creating = false;
};

// The restore sheet: the typed code, the restoring flag and the error under the field.
class RestoreSheetState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    explicit RestoreSheetState(BrowserAccountService &service, QObject *parent = nullptr);

    QString code() const { return m_code; }
    // Typing clears a shown error.
    void setCode(const QString &code);
    bool restoring() const { return m_restoring; }
    QString error() const { return m_error; }

    Q_INVOKABLE void restore();

signals:
    void codeChanged();
    void restoringChanged();
    void errorChanged();
    // The identity is back: close the sheet and say so.
    void restored();

protected:
    // For the view an engine makes, which takes the account from its engine's table.
    RestoreSheetState() = default;

private:
    friend class RestoreSheetView;
    void setError(const QString &error);

    BrowserAccountService *m_service = nullptr;
    QString m_code;
    bool m_restoring = false;
    QString m_error;
};

// The account switcher's card: the operations behind its rows. The view closes itself first where
// an operation leads elsewhere.
class SwitcherCardState : public QObject {
    Q_OBJECT
public:
    explicit SwitcherCardState(BrowserAccountService &service, QObject *parent = nullptr);

    Q_INVOKABLE void switchTo(const QString &uid);
    Q_INVOKABLE void forget(const QString &uid);
    // "Browse as guest" and "Sign out": both leave the provider account for a fresh anonymous one.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void signInGoogle();
    Q_INVOKABLE void signInApple();
    // Whether the add-account chooser offers Apple (Windows, macOS and the mobile systems do).
    Q_INVOKABLE bool offersApple() const;

protected:
    // For the view an engine makes, which takes the account from its engine's table.
    SwitcherCardState() = default;

private:
    friend class SwitcherCardView;
    BrowserAccountService *m_service = nullptr;
};

// The AnonSetupState an engine makes: its account is its engine's (SignedInAccount, taken in classBegin).
class AnonSetupView : public AnonSetupState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(AnonSetupState)
public:
    AnonSetupView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

// The RestoreSheetState an engine makes: its account is its engine's (SignedInAccount, taken in classBegin).
class RestoreSheetView : public RestoreSheetState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(RestoreSheetState)
public:
    RestoreSheetView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

// The SwitcherCardState an engine makes: its account is its engine's (SignedInAccount, taken in classBegin).
class SwitcherCardView : public SwitcherCardState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(SwitcherCardState)
public:
    SwitcherCardView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

// The detected Google accounts of the sign-in view: the first six observed accounts, and forget.
class DetectedAccountsPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
    static constexpr int shown = 6;

    explicit DetectedAccountsPanelState(QObject *parent = nullptr);

    // Each: name (the e-mail when the name is empty), email, origin ("—" when empty), initials, key.
    QVariantList entries() const { return m_entries; }
    Q_INVOKABLE void reload();
    Q_INVOKABLE void forget(const QString &key);
    Q_INVOKABLE static QString initialsOf(const QString &name, const QString &email);

signals:
    void entriesChanged();

private:
    QVariantList m_entries;
};

} // namespace corvane::accounts
