/*
 * Checks the clipboard layer in two forms: FakeClipboard, with a FakeClock stepping through the
 * lifetime of a secret, and SystemClipboard, compared with what QGuiApplication's clipboard holds.
 * Both must hold either text or an image, the later write replacing the earlier, and report
 * changes through changed().
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::platform;
using namespace Qt::StringLiterals;

namespace {

// The sides differ, so an image that comes back with width and height swapped is noticed.
QImage swatch(const QColor &colour)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    void fakeHoldsOneKind()
    {
        FakeClipboard clipboard;
        QSignalSpy changed(&clipboard, &Clipboard::changed);
        clipboard.setImage(swatch(Qt::red));
        clipboard.setText(u"https://example.com/v.mp4"_s);
        QCOMPARE(clipboard.text(), u"https://example.com/v.mp4"_s);
        QVERIFY(clipboard.image().isNull());
        clipboard.setImage(swatch(Qt::blue));
        QVERIFY(clipboard.text().isEmpty());
        QCOMPARE(clipboard.image().pixelColor(4, 2), QColor(Qt::blue));
        // Three writes, three signals: replacing an image by text counts as one change, not as a
        // clearing and a setting.
        QCOMPARE(changed.count(), 3);
    }

    // A copied secret leaves the clipboard after its lifetime, and at the quit when the program ends
    // sooner; what was copied since stays either way.
    void secretLeavesInTimeAndAtTheQuit_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("copiedSince");
        QTest::addRow("lifetime over") << false << false;
        QTest::addRow("quit within the lifetime") << true << false;
        QTest::addRow("lifetime over, other text copied since") << false << true;
        QTest::addRow("quit, other text copied since") << true << true;
    }
    void secretLeavesInTimeAndAtTheQuit()
    {
        QFETCH(bool, quit);
        QFETCH(bool, copiedSince);
        // The clipboard is handed no clock. A FakeClock is Clock::instance() while it lives, so it
        // has to exist before the secret's timer starts.
        FakeClock clock;
        FakeClipboard clipboard;
        clipboard.setSecretText(u"hunter2"_s);
        QCOMPARE(clipboard.text(), u"hunter2"_s);
        // One millisecond short of the lifetime the secret is still there; advance(1) below lands
        // exactly on its end.
        clock.advance(Clipboard::secretLifetimeMs - 1);
        QCOMPARE(clipboard.text(), u"hunter2"_s);
        if (copiedSince)
            clipboard.setText(u"https://example.com/"_s);
        // Invoking the signal by name emits it without ending the test program, and the direct
        // call runs directly connected slots before it returns, so the text can be compared at
        // once.
        if (quit)
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        else
            clock.advance(1);
        QCOMPARE(clipboard.text(), copiedSince ? u"https://example.com/"_s : QString());
    }

    // The X clipboard under Xvfb: what the layer puts there comes back through the system, and a
    // change made by another writer reaches changed().
    void systemRoundTrip()
    {
        SystemClipboard clipboard;
        QSignalSpy changed(&clipboard, &Clipboard::changed);
        const QString text = u"Copié ✓ https://example.com/a b"_s;
        clipboard.setText(text);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(clipboard.text(), text);
        QTRY_VERIFY(changed.count() >= 1);

        clipboard.setImage(swatch(QColor(10, 200, 30)));
        const QImage back = clipboard.image();
        QCOMPARE(back.size(), QSize(5, 3));
        QCOMPARE(back.pixelColor(2, 1), QColor(10, 200, 30));
        QVERIFY(clipboard.text().isEmpty());

        // The writes above have already raised the count, so only a rise from here on is waited
        // for.
        const int before = changed.count();
        QGuiApplication::clipboard()->setText(u"from elsewhere"_s);
        QTRY_VERIFY(changed.count() > before);
        QCOMPARE(clipboard.text(), u"from elsewhere"_s);
        QVERIFY(clipboard.image().isNull());
    }
};

// QClipboard needs a QGuiApplication, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(ClipboardTest)
#include "clipboardtest.moc"
