#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace corvane::shell {

// The four extension marks of the extensions page. They have no inputs, so they paint once.
class ExtensionMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
public:
    enum class Kind { UboMark,
                      DarkReaderMark,
                      AdGuardMark,
                      TamperMark };
    Q_ENUM(Kind)

    explicit ExtensionMark(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

signals:
    void kindChanged();

private:
    Kind m_kind = Kind::UboMark;
};

// The privacy page's shield in the accent; repaints only when the accent changes.
class AccentShieldMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
public:
    explicit AccentShieldMark(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);

signals:
    void accentChanged();

private:
    QColor m_accent = Qt::black;
};

// The finale's smile at a given progress; repaints only when the progress or the colour changes.
class SmilePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit SmilePainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void progressChanged();
    void colorChanged();

private:
    double m_progress = 0;
    QColor m_color = Qt::black;
};

// The small icons of the illustrations, drawn from paths on a 24-unit grid so they need no icon font.
class ArtGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Glyph glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    enum class Glyph { Lock,
                       Globe,
                       Check,
                       Block,
                       Extension,
                       Play,
                       PictureInPicture,
                       Subtitles,
                       MusicNote };
    Q_ENUM(Glyph)

    explicit ArtGlyph(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void glyphChanged();
    void colorChanged();

private:
    Glyph m_glyph = Glyph::Check;
    QColor m_color = Qt::black;
};

// A disc filled with a radial gradient from a colour to its transparent self.
class ArtGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit ArtGlow(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void colorChanged();

private:
    QColor m_color = Qt::black;
};

} // namespace corvane::shell
