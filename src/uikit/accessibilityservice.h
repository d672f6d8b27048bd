#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::uikit {

namespace TextScale {
Q_NAMESPACE
QML_NAMED_ELEMENT(TextScale)
enum class Pref { Standard = 0,
                  Large = 1,
                  XLarge = 2 };
Q_ENUM_NS(Pref)
} // namespace TextScale
using TextScalePref = TextScale::Pref;

// The app's own accessibility settings: text size, bold text, high contrast and OLED black. One per
// process; the accessibility wrapper, the themes and the shared colours read it.
class AccessibilityService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvane::uikit::TextScale::Pref textScale READ textScale WRITE setTextScale NOTIFY changed)
    Q_PROPERTY(bool highContrast READ highContrast WRITE setHighContrast NOTIFY changed)
    Q_PROPERTY(bool boldText READ boldText WRITE setBoldText NOTIFY changed)
    Q_PROPERTY(bool oledBlack READ oledBlack WRITE setOledBlack NOTIFY changed)
    Q_PROPERTY(double textScaleFactor READ textScaleFactor NOTIFY changed)
    // The factor texts below the accessibility wrapper are drawn at (this platform reports no
    // system text scale of its own).
    Q_PROPERTY(double effectiveTextScale READ effectiveTextScale NOTIFY changed)
public:
    static AccessibilityService &instance();
    static AccessibilityService *create(QQmlEngine *, QJSEngine *);

    // Start-up: the stored settings; later changes are stored in the same store.
    void applyPrefs(platform::PrefsStore &prefs);

    TextScalePref textScale() const { return m_textScale; }
    bool highContrast() const { return m_highContrast; }
    bool boldText() const { return m_boldText; }
    bool oledBlack() const { return m_oledBlack; }
    double textScaleFactor() const;
    double effectiveTextScale() const { return scaledSize(1.0, 1.0, textScaleFactor()); }

    void setTextScale(TextScalePref value);
    void setHighContrast(bool value);
    void setBoldText(bool value);
    void setOledBlack(bool value);

    // The size a text of `size` is drawn at: the system scale times the app's factor, kept within
    // 0.8 and 2.0 times the unscaled size.
    Q_INVOKABLE double scaledSize(double size, double systemScale = 1.0) const;
    static double scaledSize(double size, double systemScale, double factor);

    void resetForTest();

signals:
    void changed();

private:
    explicit AccessibilityService(QObject *parent = nullptr);
    platform::PrefsStore &store() const;

    TextScalePref m_textScale = TextScalePref::Standard;
    bool m_highContrast = false;
    bool m_boldText = false;
    bool m_oledBlack = false;
    QPointer<platform::PrefsStore> m_prefs;
};

// The high-contrast colour matrix applied to one channel value (0..255), clamped.
int highContrastChannel(int own, int other1, int other2);

} // namespace corvane::uikit
