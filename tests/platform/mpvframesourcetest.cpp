#include "platform/mpvframesource.h"
#include "platform/mpvlibrary.h"

#include <QTest>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using namespace corvane::platform;

namespace {

// A stand-in for libmpv's render calls that behaves as libmpv does where it matters here: the update
// callback runs on a thread of its own under an update lock, and setting the callback or freeing the
// context waits for a callback in flight. Every call first lets one update arrive, as mpv's video
// thread may at any moment, and notes whether that callback could finish while the call waited.
struct FakeRenderApi {
    std::mutex updateLock;
    mpv_render_update_fn callback = nullptr;
    void *callbackData = nullptr;
    // The callback the frame source gave last: a call after the source let go may still be raced by it.
    mpv_render_update_fn lastCallback = nullptr;
    void *lastData = nullptr;
    int contexts = 0;
    int freed = 0;
    std::atomic<int> updates{0};
    QStringList blockedCalls;

    // True when the update finished while the caller waited.
    bool updateInFlight(const char *call)
    {
        if (!lastCallback)
            return true;
        auto finished = std::make_shared<std::promise<void>>();
        std::future<void> done = finished->get_future();
        std::thread video([this, finished, callback = lastCallback, data = lastData] {
            std::lock_guard guard(updateLock);
            callback(data);
            ++updates;
            finished->set_value();
        });
        // The caller's lock goes once it returns; the update then finishes and the thread ends.
        video.detach();
        // Generous: an update that has not finished by then waits for a lock the caller holds.
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return true;
        blockedCalls.append(QString::fromLatin1(call));
        return false;
    }
};

FakeRenderApi *g_api = nullptr;
int g_contextStorage[8];

int fakeCreate(mpv_render_context **context, mpv_handle *, mpv_render_param *)
{
    g_api->updateInFlight("create");
    *context = reinterpret_cast<mpv_render_context *>(&g_contextStorage[g_api->contexts++ % 8]);
    return 0;
}

void fakeSetCallback(mpv_render_context *, mpv_render_update_fn callback, void *data)
{
    // An update that could not finish holds the update lock: taking it here would hang for good.
    std::unique_lock guard(g_api->updateLock, std::defer_lock);
    if (g_api->updateInFlight("set update callback"))
        guard.lock();
    g_api->callback = callback;
    g_api->callbackData = data;
    if (callback) {
        g_api->lastCallback = callback;
        g_api->lastData = data;
    }
}

void fakeFree(mpv_render_context *)
{
    g_api->updateInFlight("free");
    ++g_api->freed;
}

int fakeRender(mpv_render_context *, mpv_render_param *)
{
    g_api->updateInFlight("render");
    return 0;
}

const char *fakeError(int) { return "fake"; }

} // namespace

// The frame source over a stand-in render API: attach, draw, detach, attach again and the end of
// the source, each raced by an update callback from mpv's side.
class MpvFrameSourceTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_api = std::make_unique<FakeRenderApi>();
        g_api = m_api.get();
        m_calls = MpvLibrary{};
        m_calls.renderContextCreate = &fakeCreate;
        m_calls.renderContextSetUpdateCallback = &fakeSetCallback;
        m_calls.renderContextFree = &fakeFree;
        m_calls.renderContextRender = &fakeRender;
        m_calls.errorString = &fakeError;
    }
    void cleanup()
    {
        // The update threads that may still run hold the lock only briefly once nothing else does.
        std::lock_guard guard(m_api->updateLock);
        g_api = nullptr;
    }
    void updatesNeverWaitForTheSourcesLock_data();
    void updatesNeverWaitForTheSourcesLock();

private:
    std::unique_ptr<FakeRenderApi> m_api;
    MpvLibrary m_calls;
};

void MpvFrameSourceTest::updatesNeverWaitForTheSourcesLock_data()
{
    QTest::addColumn<bool>("endWithoutDetach");
    QTest::addRow("detached, then the source ends") << false;
    QTest::addRow("the source ends while attached") << true;
}

// Every call into mpv is made with the lock free, so an update callback that arrives meanwhile
// finishes; the old order (set the callback to null and free under the lock) left mpv's update
// thread and the render thread each waiting for the other's lock.
void MpvFrameSourceTest::updatesNeverWaitForTheSourcesLock()
{
    QFETCH(bool, endWithoutDetach);
    static int core = 0;
    std::atomic<int> frames{0};
    {
        auto source = std::make_unique<MpvFrameSource>(
            std::shared_ptr<mpv_handle>(reinterpret_cast<mpv_handle *>(&core), [](mpv_handle *) {}), m_calls);
        QVERIFY(source->attach(nullptr, nullptr, [&frames] { ++frames; }));
        QVERIFY(!source->attach(nullptr, nullptr, {})); // one context at a time
        source->render(0, QSize(64, 36));
        QVERIFY(frames > 0);
        if (!endWithoutDetach) {
            source->detach();
            QCOMPARE(m_api->freed, 1);
            QVERIFY(source->attach(nullptr, nullptr, [&frames] { ++frames; }));
            source->render(0, QSize(64, 36));
            source->detach();
            QCOMPARE(m_api->freed, 2);
        }
        source.reset();
        QCOMPARE(m_api->freed, endWithoutDetach ? 1 : 2);
        QCoreApplication::processEvents(); // the core is let go on this thread
    }
    QVERIFY2(m_api->blockedCalls.isEmpty(), qPrintable(m_api->blockedCalls.join(QStringLiteral(", "))));
    QVERIFY(m_api->updates > 0);
    // The source let go of the callback on every road.
    std::lock_guard guard(m_api->updateLock);
    QVERIFY(!m_api->callback);
}

QTEST_GUILESS_MAIN(MpvFrameSourceTest)
#include "mpvframesourcetest.moc"
