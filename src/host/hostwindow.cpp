#include "host/hostwindow.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "host/acceleratorfilter.h"
#include "host/captionband.h"
#include "host/defaultbrowser.h"
#include "host/logging.h"
#include "host/snapshotchannel.h"
#include "host/speechchannel.h"
#include "host/windowchromechannel.h"
#include "host/windowgeometry.h"
#include "platform/prefsstore.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace corvane::host {

namespace {

// Keeps an item the size of its parent.
void fillParent(QQuickItem *item, QQuickItem *parent)
{
    item->setParentItem(parent);
    item->setPosition(QPointF(0, 0));
    item->setSize(parent->size());
    QObject::connect(parent, &QQuickItem::widthChanged, item, [item, parent] { item->setWidth(parent->width()); });
    QObject::connect(parent, &QQuickItem::heightChanged, item, [item, parent] { item->setHeight(parent->height()); });
}

bool supportsWindowOpacity()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1StringView("xcb") || platform == QLatin1StringView("windows");
}

} // namespace

HostWindow::HostWindow(channels::ChannelRegistry &registry, QWindow *parent)
    : FramelessWindow(parent)
    , m_registry(registry)
{
}

HostWindow::~HostWindow()
{
    closeChannels();
    // The root's QML objects must go before the engine they were made by. The engine's teardown
    // still runs QML destruction handlers, and a start-up step one of them wakes finds no root item
    // to mount into.
    delete m_rootObject.data();
    delete std::exchange(m_rootItem, nullptr);
}

void HostWindow::setDefaultBrowser(std::unique_ptr<IDefaultBrowser> browser) { m_defaultBrowser = std::move(browser); }

void HostWindow::setSpeechRecognizer(std::unique_ptr<ISpeechRecognizer> recognizer)
{
    m_speechRecognizer = std::move(recognizer);
}

void HostWindow::setWindowControl(std::unique_ptr<IWindowControl> control) { m_control = std::move(control); }

bool HostWindow::initialize()
{
    if (!createHidden(QStringLiteral("Corvane"), kInitialOrigin, kInitialSize)) {
        qCCritical(lcHost) << "the main window could not be created";
        return false;
    }
    if (!contentItem()) {
        qCCritical(lcHost) << "the main window has no content item";
        return false;
    }
    m_rootItem = new QQuickItem;
    m_rootItem->setObjectName(QStringLiteral("hostRoot"));
    fillParent(m_rootItem, contentItem());

    if (!m_control)
        m_control = std::make_unique<WindowControlImpl>(this);
    const int threshold = QGuiApplication::styleHints() ? QGuiApplication::styleHints()->startDragDistance() : 4;
    m_caption = std::make_unique<CaptionBand>(*m_control, m_maximize, threshold);
    openChannels();

    // A window shown before it has drawn flashes empty; where the windowing system has window
    // opacity, it stays transparent until the first frame.
    connect(this, &QQuickWindow::frameSwapped, this, &HostWindow::handleFrameSwapped, Qt::QueuedConnection);
    connect(this, &QQuickWindow::frameSwapped, this, &HostWindow::handleRootFrame, Qt::QueuedConnection);
    // A frame asked for while the render thread still draws the last one holds the UI thread in its
    // synchronisation until that one is drawn: on a software renderer, whose first frames build
    // their shaders, for hundreds of milliseconds in which the web engine's tasks wait (this is its
    // browser thread too), a launch's page request among them. Until the root's content is drawn,
    // such an update is asked for again once the frame is drawn; should no swap be reported (a
    // window hidden meanwhile), a while after.
    connect(
        this, &QQuickWindow::afterSynchronizing, this, [this] { m_frameInFlight = true; }, Qt::DirectConnection);
    connect(
        this, &QQuickWindow::frameSwapped, this, [this] { m_frameInFlight = false; }, Qt::DirectConnection);
    connect(this, &QQuickWindow::frameSwapped, this, &HostWindow::handleFrameDrawn, Qt::QueuedConnection);
    m_heldUpdateFallback = new QTimer(this);
    m_heldUpdateFallback->setSingleShot(true);
    m_heldUpdateFallback->setInterval(kHeldUpdateFallbackMs);
    connect(m_heldUpdateFallback, &QTimer::timeout, this, [this] {
        m_frameInFlight = false;
        handleFrameDrawn();
    });
    if (m_keepPlacement)
        startKeepingPlacement();
    m_fadeIn = supportsWindowOpacity();
    if (m_fadeIn)
        setOpacity(0.0);
    setVisible(true);
    update();
    return true;
}

namespace {
const QString kPlacementRect = QStringLiteral("window_placement_rect_v1");
const QString kPlacementMaximized = QStringLiteral("window_placement_maximized_v1");
constexpr int kPlacementSaveDelayMs = 300;

// "x,y,width,height" as the preferences keep it; nothing for any other text or an empty size.
std::optional<QRect> parsePlacement(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    // Held to a few largest screens, so that no edit of the file can overflow a coordinate.
    return QRect(clampToScreens(values[0], kLargestScreen.width()), clampToScreens(values[1], kLargestScreen.height()),
                 std::min(values[2], kLargestScreen.width()), std::min(values[3], kLargestScreen.height()));
}
} // namespace

void HostWindow::keepPlacement() { m_keepPlacement = true; }

void HostWindow::startKeepingPlacement()
{
    restorePlacement();
    m_placementSave = new QTimer(this);
    m_placementSave->setSingleShot(true);
    m_placementSave->setInterval(kPlacementSaveDelayMs);
    connect(m_placementSave, &QTimer::timeout, this, &HostWindow::savePlacement);
    const auto later = [this] { m_placementSave->start(); };
    connect(this, &QWindow::xChanged, this, later);
    connect(this, &QWindow::yChanged, this, later);
    connect(this, &QWindow::widthChanged, this, later);
    connect(this, &QWindow::heightChanged, this, later);
    connect(this, &QWindow::windowStateChanged, this, later);
    connect(this, &HostWindow::firstFrameShown, this, later);
    // A change made just before the program ends is kept too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_placementSave->isActive())
            savePlacement();
    });
}

void HostWindow::restorePlacement()
{
    auto &prefs = platform::PrefsStore::instance();
    const std::optional<QRect> kept = parsePlacement(prefs.getString(kPlacementRect).value_or(QString()));
    if (!kept)
        return;
    // The screen the window was on; should it be gone, the primary one.
    QScreen *target = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(kept->center())) {
            target = screen;
            break;
        }
    }
    if (!target)
        return;
    setGeometry(fittedWindowRect(*kept, target->availableGeometry()));
    if (prefs.getBool(kPlacementMaximized) == true && m_control && !m_maximize.isPseudoMaximized())
        m_maximize.toggle(*m_control);
}

void HostWindow::savePlacement()
{
    if (!m_shown || (windowStates() & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const bool systemMaximized = windowStates() & Qt::WindowMaximized;
    std::optional<QRect> normal;
    if (m_maximize.isPseudoMaximized()) {
        if (m_maximize.hasSavedRect())
            normal = m_maximize.savedRect();
    } else if (!systemMaximized) {
        normal = geometry();
    }
    auto &prefs = platform::PrefsStore::instance();
    if (normal)
        prefs.setString(kPlacementRect, QStringLiteral("%1,%2,%3,%4").arg(normal->x()).arg(normal->y()).arg(normal->width()).arg(normal->height()));
    prefs.setBool(kPlacementMaximized, systemMaximized || m_maximize.isPseudoMaximized());
}

void HostWindow::handleFrameSwapped()
{
    if (m_shown)
        return;
    disconnect(this, &QQuickWindow::frameSwapped, this, &HostWindow::handleFrameSwapped);
    m_shown = true;
    if (m_fadeIn)
        setOpacity(1.0);
    showNormal();
    Q_EMIT firstFrameShown();
}

void HostWindow::holdUpdate()
{
    if (!std::exchange(m_updateHeld, true))
        m_heldUpdateFallback->start();
}

void HostWindow::handleFrameDrawn()
{
    if (!std::exchange(m_updateHeld, false))
        return;
    m_heldUpdateFallback->stop();
    requestUpdate();
}

void HostWindow::handleRootFrame()
{
    if (m_rootFramesToGo == 0 || !m_rootObject)
        return;
    if (--m_rootFramesToGo == 0) {
        m_holdUpdates = false;
        Q_EMIT rootDrawn();
        return;
    }
    update();
}

QQuickItem *HostWindow::rootContent() const { return qobject_cast<QQuickItem *>(m_rootObject.data()); }

QQmlEngine &HostWindow::engine()
{
    if (!m_engine)
        m_engine = std::make_unique<QQmlEngine>();
    return *m_engine;
}

bool HostWindow::setRootComponent(const QUrl &url)
{
    if (!m_rootItem)
        return false;
    // Local and resource files load at once; a component that is not ready now has failed.
    QQmlComponent component(&engine(), url, QQmlComponent::PreferSynchronous);
    QObject *object = component.isReady() ? component.create() : nullptr;
    if (!object) {
        for (const QQmlError &error : component.errors())
            qCCritical(lcHost).noquote() << error.toString();
        return false;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qCCritical(lcHost) << "the root component is not an Item:" << url;
        delete object;
        return false;
    }
    delete m_rootObject.data();
    m_rootObject = item;
    fillParent(item, m_rootItem);
    // A swap reported now may belong to a frame synchronised before the content was there; the one
    // after it cannot.
    m_rootFramesToGo = 2;
    update();
    return true;
}

void HostWindow::openChannels()
{
    if (!m_defaultBrowser)
        m_defaultBrowser = makeSystemDefaultBrowser();
    if (!m_speechRecognizer)
        m_speechRecognizer = std::make_unique<UnavailableSpeechRecognizer>();
    m_snapshot = std::make_unique<SnapshotChannel>([this] { return grabWindow(); });
    m_chrome = std::make_unique<WindowChromeChannel>(*m_control, m_maximize);
    m_defaults = std::make_unique<DefaultsChannel>(*m_defaultBrowser);
    m_speech = std::make_unique<SpeechChannel>(*m_speechRecognizer);

    using channels::MethodCall;
    using channels::Responder;
    m_registry.setHandler(channels::kSnapshotChannel,
                          [this](const MethodCall &c, const Responder &r) { m_snapshot->handle(c, r); });
    m_registry.setHandler(channels::kWindowChromeChannel,
                          [this](const MethodCall &c, const Responder &r) { m_chrome->handle(c, r); });
    m_registry.setHandler(channels::kDefaultsChannel,
                          [this](const MethodCall &c, const Responder &r) { m_defaults->handle(c, r); });
    m_registry.setHandler(channels::kSpeechChannel,
                          [this](const MethodCall &c, const Responder &r) { m_speech->handle(c, r); });

    m_accelerators = new AcceleratorFilter(
        this, [this](QLatin1StringView command) { sendCommand(command); }, this);
    qApp->installEventFilter(m_accelerators);
    m_channelsOpen = true;
}

void HostWindow::closeChannels()
{
    if (!m_channelsOpen)
        return;
    m_channelsOpen = false;
    if (m_accelerators) {
        qApp->removeEventFilter(m_accelerators);
        delete m_accelerators;
        m_accelerators = nullptr;
    }
    // Last opened first; calls that arrive later find no handler and get not-implemented.
    m_registry.setHandler(channels::kSpeechChannel, nullptr);
    m_registry.setHandler(channels::kDefaultsChannel, nullptr);
    m_registry.setHandler(channels::kWindowChromeChannel, nullptr);
    m_registry.setHandler(channels::kSnapshotChannel, nullptr);
    m_caption.reset();
}

void HostWindow::sendCommand(QLatin1StringView command)
{
    if (!m_channelsOpen)
        return;
    // The application module's answer, if any, is not awaited.
    m_registry.invoke(channels::kDesktopCommandsChannel, QStringLiteral("command"), QString(command),
                      [](const channels::MethodReply &) {});
}

bool HostWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest && m_holdUpdates && m_frameInFlight) {
        holdUpdate();
        return true;
    }
    if (event->type() == QEvent::Expose) {
        // A window that stays exposed is asked for its pixels again when another window uncovers it;
        // answered at once, that synchronises with the render thread as an update does. The frame
        // held back after the one being drawn brings them. Being shown or hidden always goes on.
        const bool wasExposed = std::exchange(m_exposed, isExposed());
        if (wasExposed && m_exposed && m_holdUpdates && m_frameInFlight) {
            holdUpdate();
            return true;
        }
    }
    if (event->type() == QEvent::Close) {
        const bool handled = FramelessWindow::event(event);
        if (event->isAccepted())
            closeChannels();
        return handled;
    }
    return FramelessWindow::event(event);
}

bool HostWindow::handleContentMouseEvent(QMouseEvent *event)
{
    if (!m_caption)
        return false;
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    CaptionBand::Action action = CaptionBand::Action::PassOn;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton)
            return false;
        action = m_caption->press(local, global, width(), event->flags() & Qt::MouseEventCreatedDoubleClick);
        break;
    case QEvent::MouseMove:
        action = m_caption->move(global, event->buttons() & Qt::LeftButton);
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            action = m_caption->release();
        break;
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton)
            action = m_caption->doubleClick(local, width());
        break;
    default:
        break;
    }
    return action == CaptionBand::Action::Consumed;
}

} // namespace corvane::host
