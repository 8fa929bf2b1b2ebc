// The card tab of the real console, end to end: the whole application (its composition root, QML and screen
// models) in an offscreen window against the local back end seeded with N cards (10,000, 100,000 and
// 1,000,000 by default). For each N it prints
//   load      from asking for the export to the first frame that shows its rows: cold (the first visit of the
//             tab in a console that has just signed in) and warm (a reload on the kept-alive connection),
//             against curl -k fetching the same export from the same back end as the second of two URLs in
//             one invocation (so on a kept-alive connection), the two interleaved, median of 7; and, in the
//             same rounds, a bare QNetworkAccessManager's second of two downloads, the floor of any load
//             through Qt's HTTP stack, and the load's ratio to it;
//   place     a reload after one card changed, scrolled half-way down: whether the top row stayed, and its time,
//             against curl fetching the export after a change too (the back end builds it anew), interleaved,
//             and curl's download of the export built anew against curl's before the change;
//   keystroke one key typed into the search field to the frame that shows the result, against a plain scan
//             of the packed text the search reads (memmem over it all), and, for scale, a case-insensitive
//             substring scan of the same four fields of the same records, interleaved;
//   stall     the longest time the main thread's event loop was held (StallMeter: calls posted every 5 ms
//             from another thread, and how late they ran) during the first load, the warm reloads and the
//             keystrokes;
//   memory    VmHWM and VmRSS of the console's process around its first visit of the tab, the peak reset
//             just before, against the reply's size; each count runs in a fresh process of its own;
// with the machine's load and the reader's kernels, and the spread of each ratio over its rounds; then per-card
// figures against those at the smallest N.
//
// Run it through bench/bench_cards_e2e.sh (a Release build, a private D-Bus session with an unlocked keyring for
// the session's secure storage). Arguments: card counts, e.g. 10000 100000.
#define VANTREL_DEVBACKEND_BIN ""
#include "../tests/e2e/DevBackend.h"
#include "../tests/support/QuickFind.h"
#include "../tests/support/RunTask.h"
#include "../tests/support/StallMeter.h"

#include "APIClient.h"
#include "AppTab.h"
#include "CardExportReader.h"
#include "CardsViewModel.h"
#include "cards_yardsticks.h"
#include "CookieStore.h"
#include "DeviceIdentity.h"
#include "SessionStore.h"
#include "VantrelAdminApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

constexpr int kRuns = 7;
/// Reloads after a change: each waits for the back end to build its export anew (seconds at a million cards).
constexpr int kPlaceRuns = 3;
constexpr int kTimeoutMs = 600000;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

qint64 statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

/// Runs the event loop until `ready` holds, looking after every batch of events (QTest::qWaitFor sleeps 10 ms
/// between looks, too coarse for a keystroke); false after timeoutMs.
bool spinUntil(const std::function<bool()> &ready, int timeoutMs = kTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // so that a quiet loop still looks at the clock
    wake.start(20);
    while (!ready()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// Sets VmHWM back to the present VmRSS, so a peak read later is the peak since now.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

/// What curl measures of the second of two downloads on one connection: the export, after the export itself or,
/// when the back end builds the export anew, after its cheap status counts.
struct CurlRun {
    double ms = -1;
    qint64 bytes = 0;
    bool reused = false;
};

CurlRun curlExport(const QUrl &url, const QByteArray &cookieHeader, bool exportTwice = true)
{
    const QUrl first = exportTwice ? url : url.resolved(QUrl(QStringLiteral("/admin/card/status_counts")));
    // The cookie goes in on standard input (a config file), never on the command line.
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-k"), QStringLiteral("-s"), QStringLiteral("-K"), QStringLiteral("-")});
    if (!curl.waitForStarted(10000))
        return {};
    QByteArray config = "header = \"Cookie: " + cookieHeader + "\"\n";
    config += "write-out = \"%{time_total} %{size_download} %{num_connects} %{http_code}\\n\"\n";
    for (const QUrl &u : {first, url})
        config += "url = \"" + u.toString().toUtf8() + "\"\noutput = \"/dev/null\"\n";
    curl.write(config);
    curl.closeWriteChannel();
    if (!curl.waitForFinished(kTimeoutMs))
        return {};
    const QList<QByteArray> lines = curl.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != 2)
        return {};
    const QList<QByteArray> f = lines[1].split(' ');
    if (f.size() != 4 || f[3] != "200")
        return {};
    return CurlRun{f[0].toDouble() * 1000, f[1].toLongLong(), f[2].toInt() == 0};
}

/// What a bare QNetworkAccessManager takes for the second of two downloads of the export on one connection,
/// from the request to the last byte, read as it arrives into a block sized by its length.
double qtExport(const QUrl &url, const QByteArray &cookieHeader, const QString &caFile)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(caFile));
    QNetworkAccessManager manager;
    double ms = -1;
    for (int i = 0; i < 2; ++i) {
        QNetworkRequest request(url);
        request.setSslConfiguration(tls);
        request.setRawHeader("Cookie", cookieHeader);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QByteArray body;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
            if (body.capacity() == 0)
                body.reserve(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
            body += reply->readAll();
        });
        if (!spinUntil([&] { return reply->isFinished(); }))
            return -1;
        body += reply->readAll();
        if (reply->error() != QNetworkReply::NoError
            || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || body.isEmpty())
            return -1;
        ms = msSince(clock);
    }
    return ms;
}

/// Four fields of every card scanned for the query, as a person's search reads them, with nothing built ahead
/// but the records themselves.
qsizetype plainScan(const QList<Card> &cards, const QString &query)
{
    qsizetype hits = 0;
    for (const Card &c : cards) {
        hits += c.key.contains(query, Qt::CaseInsensitive) || c.softwareName.contains(query, Qt::CaseInsensitive)
                || c.firstIP.contains(query, Qt::CaseInsensitive) || c.remarks.contains(query, Qt::CaseInsensitive);
    }
    return hits;
}

/// The smallest and largest of a figure's rounds.
std::pair<double, double> spread(const std::vector<double> &v)
{
    if (v.empty())
        return {0, 0};
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return {*lo, *hi};
}

struct Figures {
    int cards = 0;
    qint64 replyBytes = 0;
    double coldMs = 0;
    double warmMs = 0;
    double curlMs = 0;
    double qtMs = 0;
    double placeMs = 0;
    double placeCurlMs = 0;
    double rebuiltCurlMs = 0;
    bool placeKept = false;
    int placeResets = 0;
    double keyMs = 0;
    double keyWorkMs = 0;
    double scanMs = 0;
    double packedScanMs = 0;
    /// Each round's warm load against its bare download, and each key's work against its packed scan.
    double warmQtLow = 0, warmQtHigh = 0, keyPackedLow = 0, keyPackedHigh = 0;
    double loadBefore = 0, loadAfter = 0;
    double coldStallMs = 0;
    double loadStallMs = 0;
    double keyStallMs = 0;
    qint64 idleKiB = 0;
    qint64 peakKiB = 0;
    qint64 heldKiB = 0;
    qint64 storeKiB = 0; ///< what the card store holds by its own count
    qint64 indexKiB = 0; ///< what the tab holds besides it
    bool curlReused = false;

    /// Every figure, for the parent process (see main).
    [[nodiscard]] QByteArray toLine() const
    {
        QJsonArray v;
        eachField(*this, [&](const auto &x) { v.append(double(x)); });
        return QJsonDocument(v).toJson(QJsonDocument::Compact);
    }
    static std::optional<Figures> fromLine(const QByteArray &line)
    {
        const QJsonArray v = QJsonDocument::fromJson(line).array();
        Figures f;
        qsizetype count = 0;
        eachField(f, [&](const auto &) { ++count; });
        if (v.size() != count)
            return std::nullopt;
        qsizetype i = 0;
        eachField(f, [&](auto &x) { x = std::remove_reference_t<decltype(x)>(v.at(i++).toDouble()); });
        return f;
    }

private:
    /// Calls fn on each figure, in the one order both ends of the line use.
    template<typename Self, typename Fn> static void eachField(Self &f, Fn fn)
    {
        for (auto *x : {&f.coldMs,       &f.warmMs,        &f.curlMs,      &f.qtMs,         &f.placeMs,
                        &f.placeCurlMs,  &f.rebuiltCurlMs, &f.keyMs,       &f.keyWorkMs,    &f.scanMs,
                        &f.packedScanMs, &f.warmQtLow,     &f.warmQtHigh,  &f.keyPackedLow, &f.keyPackedHigh,
                        &f.loadBefore,   &f.loadAfter,     &f.coldStallMs, &f.loadStallMs,  &f.keyStallMs})
            fn(*x);
        for (auto *x : {&f.replyBytes, &f.idleKiB, &f.peakKiB, &f.heldKiB, &f.storeKiB, &f.indexKiB})
            fn(*x);
        fn(f.cards);
        fn(f.placeResets);
        fn(f.placeKept);
        fn(f.curlReused);
    }
};

/// A line a child process ends with: its figures.
constexpr char kFiguresTag[] = "figures ";

class Run
{
public:
    explicit Run(int cards) { m_fig.cards = cards; }

    bool go(QString *error)
    {
        m_fig.loadBefore = machineLoad();
        if (!m_backend.start({QStringLiteral("--cards"), QString::number(m_fig.cards), QStringLiteral("--no-update")},
                             error, kTimeoutMs))
            return false;
        m_settings.baseUrl = m_backend.baseUrl();
        m_settings.extraCaFile = m_backend.certFile();
        m_settings.keychainService = QStringLiteral("com.vantrel.bench.cards.")
                                     + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_settings.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        m_settings.appVersion = QStringLiteral("1.8.1");
        m_app = std::make_unique<VantrelAdminApp>(m_settings, UserDefaults(m_dir.filePath(QStringLiteral("d.ini"))));
        // A million cards on a loaded machine take longer than the console's 45 s cap on one transfer.
        APIClient::shared()->setTimeouts(std::chrono::minutes(2), std::chrono::minutes(10));
        const std::optional<QString> failure = runTask(
            m_app->session()->signIn(QStringLiteral("vendor"), QStringLiteral("vendor123")), 60000);
        if (failure) {
            *error = QStringLiteral("sign-in failed: ") + *failure;
            return false;
        }
        QByteArray cookies;
        for (const QNetworkCookie &c : APIClient::shared()->cookieStore()->cookiesForUrl(m_settings.baseUrl))
            cookies += (cookies.isEmpty() ? "" : "; ") + c.name() + '=' + c.value();
        m_cookies = cookies;
        const QUrl exportUrl = m_settings.baseUrl.resolved(QUrl(QStringLiteral("/admin/card/export/json")));
        // The back end builds its export once after start: that is its cost, not the console's.
        if (curlExport(exportUrl, m_cookies).ms < 0) {
            *error = QStringLiteral("curl could not fetch the export");
            return false;
        }

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = m_app->load(*m_engine);
        if (!m_window) {
            *error = QStringLiteral("the window did not load");
            return false;
        }
        m_window->show();
        QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [this] { ++m_frames; });
        if (!QTest::qWaitForWindowExposed(m_window) || !QTest::qWaitFor([this] { return shell(); }, 60000)) {
            *error = QStringLiteral("no main shell");
            return false;
        }
        // The shell's first tab has loaded and drawn, so its start-up reads are not in the card tab's figures.
        if (untilFrameAfter(
                QElapsedTimer(), [this] { return dashboardSettled(); }, 60000)
            < 0) {
            *error = QStringLiteral("the first tab did not load");
            return false;
        }

        if (!firstVisit(error) || !warmReloads(exportUrl, error) || !keepsPlace(exportUrl, error) || !keystrokes(error))
            return false;
        m_fig.loadAfter = machineLoad();
        return true;
    }

    ~Run() // NOLINT(bugprone-exception-escape): a failed clean-up should stop the run
    {
        m_engine.reset();
        if (m_app) {
            const KeychainStore keychain(m_settings.keychainService);
            for (const char *item : {SessionStore::CookiesKey, SessionStore::AccountKey})
                runTask(keychain.remove(QString::fromLatin1(item)));
        }
        m_app.reset();
    }

    [[nodiscard]] const Figures &figures() const { return m_fig; }

private:
    QObject *shell() const
    {
        QQuickItem *item = quickfind::item(m_window, QStringLiteral("mainShell"));
        return item ? item->property("controller").value<QObject *>() : nullptr;
    }
    QQuickItem *cardsView() const { return quickfind::item(m_window, QStringLiteral("cardsView")); }
    CardsViewModel *model() const
    {
        QQuickItem *view = cardsView();
        return view ? view->property("model").value<CardsViewModel *>() : nullptr;
    }
    QQuickItem *list() const { return quickfind::item(m_window, QStringLiteral("cardList")); }
    bool dashboardSettled() const
    {
        QQuickItem *view = quickfind::item(m_window, QStringLiteral("dashboardView"));
        QObject *m = view ? view->property("model").value<QObject *>() : nullptr;
        return m && m->property("hasLoadedOnce").toBool() && !m->property("isLoading").toBool();
    }

    /// Waits for `ready`, then for the next frame swapped after it; the time from `clock`'s start to that frame
    /// (0 for a clock not started), -1 on a time-out.
    double untilFrameAfter(const QElapsedTimer &clock, const std::function<bool()> &ready, int timeoutMs = kTimeoutMs)
    {
        if (!spinUntil(ready, timeoutMs))
            return -1;
        const int seen = m_frames;
        m_window->update();
        if (!spinUntil([&] { return m_frames > seen; }, timeoutMs))
            return -1;
        return clock.isValid() ? msSince(clock) : 0;
    }

    /// Until the list view has come to rest and a frame shows where it is.
    bool listAtRest()
    {
        QQuickItem *view = list();
        return untilFrameAfter(
                   QElapsedTimer(), [view] { return !view->property("moving").toBool(); }, 10000)
               >= 0;
    }

    bool firstVisit(QString *error)
    {
        resetPeak();
        m_fig.idleKiB = statusKiB("VmRSS:");
        std::optional<StallMeter> stall(std::in_place);
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(shell(), "goToTab", Q_ARG(AppTab::Value, AppTab::Cards));
        m_fig.coldMs = untilFrameAfter(clock, [this] {
            CardsViewModel *m = model();
            return m && m->hasLoadedOnce() && m->list()->rowCount() > 0
                   && quickfind::item(m_window, QStringLiteral("cardRow0"));
        });
        stall->stop();
        m_fig.coldStallMs = stall->worstMs();
        m_fig.peakKiB = statusKiB("VmHWM:");
        // What is held: after the workers' frees and the deferred deletes have run.
        QThreadPool::globalInstance()->waitForDone(kTimeoutMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fig.heldKiB = statusKiB("VmRSS:");
        m_fig.storeKiB = model()->cards().heldBytes() / 1024;
        m_fig.indexKiB = model()->indexBytes() / 1024;
        if (m_fig.coldMs < 0 || model()->cardCount() < m_fig.cards) {
            *error = QStringLiteral("the first visit showed no rows: ")
                     + (model() ? model()->errorMessage() : QString());
            return false;
        }
        return true;
    }

    /// One reload, timed from asking to the frame after the list was published.
    double reload(bool measureStall)
    {
        CardsViewModel *m = model();
        bool published = false;
        const QMetaObject::Connection c = QObject::connect(m, &CardsViewModel::cardsChanged, m,
                                                           [&] { published = true; });
        std::optional<StallMeter> stall;
        if (measureStall)
            stall.emplace();
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<> task = m->reload();
        const double ms = untilFrameAfter(clock, [&] { return published && !m->isLoading(); });
        if (stall) {
            stall->stop();
            m_fig.loadStallMs = std::max(m_fig.loadStallMs, stall->worstMs());
        }
        QObject::disconnect(c);
        return ms;
    }

    bool warmReloads(const QUrl &exportUrl, QString *error)
    {
        std::vector<double> warm, curl, qt, ratios;
        for (int i = 0; i < kRuns; ++i) {
            const CurlRun c = curlExport(exportUrl, m_cookies);
            const double w = reload(true);
            const double q = qtExport(exportUrl, m_cookies, m_settings.extraCaFile);
            if (c.ms < 0 || w < 0 || q < 0) {
                *error = QStringLiteral("a warm run failed");
                return false;
            }
            curl.push_back(c.ms);
            warm.push_back(w);
            qt.push_back(q);
            ratios.push_back(w / q);
            m_fig.replyBytes = c.bytes;
            m_fig.curlReused = c.reused;
        }
        m_fig.warmMs = median(warm);
        m_fig.curlMs = median(curl);
        m_fig.qtMs = median(qt);
        std::tie(m_fig.warmQtLow, m_fig.warmQtHigh) = spread(ratios);
        return true;
    }

    /// One card far from the view changes, as another session's command would change it.
    bool changeACard(const QString &key, int round)
    {
        try {
            runTask(APIClient::shared()->sendJSON(
                        QByteArrayLiteral("POST"), QStringLiteral("/admin/card/command"),
                        QJsonObject{{QStringLiteral("action"), QStringLiteral("set_remarks")},
                                    {QStringLiteral("keys"), QJsonArray{key}},
                                    {QStringLiteral("value"), QStringLiteral("bench %1").arg(round)}}),
                    kTimeoutMs);
        } catch (...) {
            return false;
        }
        return true;
    }

    /// Scrolled half-way down, one card changes on the back end; the reload keeps the top row where it was.
    /// Against curl fetching the export after a change too, since the back end then builds it anew first.
    bool keepsPlace(const QUrl &exportUrl, QString *error)
    {
        QQuickItem *view = list();
        CardsViewModel *m = model();
        const int middle = m->filteredCount() / 2;
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, middle), Q_ARG(int, 1 /* Beginning */));
        if (!listAtRest()) {
            *error = QStringLiteral("the list did not come to rest");
            return false;
        }
        const auto topIndex = [view] {
            int at = -1;
            QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, at), Q_ARG(qreal, view->width() / 2),
                                      Q_ARG(qreal, view->property("contentY").toReal() + 20));
            return at;
        };
        const QString key = m->filteredCard(m->filteredCount() - 1).key;
        QSignalSpy resets(m->list(), &QAbstractItemModel::modelReset);
        std::vector<double> reloads, curls, rebuilt;
        m_fig.placeKept = true;
        for (int round = 0; round < kPlaceRuns; ++round) {
            const int before = topIndex();
            const qint64 topId = before >= 0 ? m->filteredCard(before).id : -1;
            if (!changeACard(key, 2 * round)) {
                *error = QStringLiteral("the command failed");
                return false;
            }
            reloads.push_back(reload(false));
            const int after = topIndex();
            m_fig.placeKept = m_fig.placeKept && before >= 0 && after >= 0 && m->filteredCard(after).id == topId;
            if (!changeACard(key, 2 * round + 1)) {
                *error = QStringLiteral("the command failed");
                return false;
            }
            const CurlRun c = curlExport(exportUrl, m_cookies, false);
            // The same download once the new export is built: the back end's own cost of sending it again.
            const CurlRun again = curlExport(exportUrl, m_cookies);
            if (reloads.back() < 0 || c.ms < 0 || again.ms < 0) {
                *error = QStringLiteral("a reload after a change failed");
                return false;
            }
            curls.push_back(c.ms);
            rebuilt.push_back(again.ms);
        }
        m_fig.placeMs = median(reloads);
        m_fig.placeCurlMs = median(curls);
        m_fig.rebuiltCurlMs = median(rebuilt);
        m_fig.placeResets = int(resets.count());
        QMetaObject::invokeMethod(view, "positionViewAtBeginning");
        if (!listAtRest()) {
            *error = QStringLiteral("the list did not come to rest");
            return false;
        }
        return true;
    }

    bool keystrokes(QString *error)
    {
        QQuickItem *field = quickfind::item(m_window, QStringLiteral("searchField"));
        if (!field) {
            *error = QStringLiteral("no search field");
            return false;
        }
        quickfind::click(field);
        if (!QTest::qWaitFor([field] { return field->hasActiveFocus(); }, 5000)) {
            *error = QStringLiteral("the search field took no focus");
            return false;
        }
        CardsViewModel *m = model();
        // Narrowing, then widening again: every key a person types and takes back.
        const QString typed = QStringLiteral("vt3a");
        // The scan's records as values, made once: the model holds the cards packed.
        QList<Card> values;
        values.reserve(m->cards().size());
        for (qsizetype i = 0; i < m->cards().size(); ++i)
            values.append(m->cards().card(i));
        // The packed text the search reads, made again for the plain scan.
        const CardsViewModel::Prepared packed = CardsViewModel::prepare(m->cards(), {});
        std::vector<double> keys, works, scans, packedScans, ratios;
        for (int round = 0; round < kRuns; ++round) {
            for (int step = 0; step < 2 * int(typed.size()); ++step) {
                const bool adding = step < typed.size();
                const QString query = adding ? typed.left(step + 1) : typed.left(2 * typed.size() - step - 1);
                QElapsedTimer scanClock;
                scanClock.start();
                qsizetype hits = plainScan(values, query.trimmed());
                scans.push_back(msSince(scanClock));
                scanClock.start();
                const qsizetype packedHits = query.isEmpty() ? 0 : packedScan(packed, query.trimmed());
                packedScans.push_back(msSince(scanClock));
                bool shown = false;
                const QMetaObject::Connection c = QObject::connect(m, &CardsViewModel::filteredChanged, m,
                                                                   [&] { shown = true; });
                std::optional<StallMeter> stall(std::in_place);
                QElapsedTimer clock;
                clock.start();
                if (adding)
                    QTest::keyClick(m_window, typed.at(step).toLatin1());
                else
                    QTest::keyClick(m_window, Qt::Key_Backspace);
                // The key's own work: the field's edit, the filter and the list's reset, before any frame.
                works.push_back(msSince(clock));
                const double ms = untilFrameAfter(clock, [&] { return shown; });
                stall->stop();
                m_fig.keyStallMs = std::max(m_fig.keyStallMs, stall->worstMs());
                QObject::disconnect(c);
                if (!query.isEmpty())
                    ratios.push_back(works.back() / packedScans.back());
                if (ms < 0 || m->searchText() != query
                    || (!query.isEmpty() && (m->filteredCount() != hits || packedHits != hits))) {
                    *error = QStringLiteral("the keystroke for \"%1\" showed %2 rows, the scan found %3")
                                 .arg(query)
                                 .arg(m->filteredCount())
                                 .arg(hits);
                    return false;
                }
                keys.push_back(ms);
            }
        }
        m_fig.keyMs = median(keys);
        m_fig.keyWorkMs = median(works);
        m_fig.scanMs = median(scans);
        m_fig.packedScanMs = median(packedScans);
        std::tie(m_fig.keyPackedLow, m_fig.keyPackedHigh) = spread(ratios);
        return true;
    }

    Figures m_fig;
    DevBackend m_backend;
    QTemporaryDir m_dir;
    Settings m_settings;
    QByteArray m_cookies;
    std::unique_ptr<VantrelAdminApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    int m_frames = 0;
};

const char *verdict(bool ok) { return ok ? "ok" : "MISSED"; }
/// The keystroke's goal is set at a million cards, the memory's at 100,000: elsewhere the figure is only shown.
const char *verdictAt(int cards, int goalCards, bool ok) { return cards == goalCards ? verdict(ok) : "shown only"; }
/// The load's goal against the bare download holds from 100,000 cards up.
const char *verdictFrom(int cards, int goalCards, bool ok) { return cards >= goalCards ? verdict(ok) : "shown only"; }

} // namespace

int main(int argc, char **argv) // NOLINT(bugprone-exception-escape): a failed run ends loudly
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VANTREL_DEVBACKEND_BIN"))
        qputenv("VANTREL_DEVBACKEND_BIN", QDir(QCoreApplication::applicationDirPath())
                                              .filePath(QStringLiteral("../devbackend/vantrel-devbackend"))
                                              .toUtf8());
    // "--one N": one count in this process, its figures in a last line for the parent.
    if (argc == 3 && QByteArray(argv[1]) == "--one") {
        QString error;
        Run run(QByteArray(argv[2]).toInt());
        if (!run.go(&error)) {
            std::fprintf(stderr, "bench_cards_e2e: %s cards: %s\n", argv[2], qPrintable(error));
            return 1;
        }
        std::printf("%s%s\n", kFiguresTag, run.figures().toLine().constData());
        return 0;
    }
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(QByteArray(argv[i]).toInt());
    if (counts.empty())
        counts = {10000, 100000, 1000000};

    // Each count runs in a fresh process: memory a larger run freed and kept would hide what the next one takes.
    std::vector<Figures> all;
    for (const int n : counts) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), QString::number(n)});
        std::optional<Figures> got;
        if (child.waitForFinished(-1) && child.exitCode() == 0) {
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                if (line.startsWith(kFiguresTag))
                    got = Figures::fromLine(line.mid(qsizetype(sizeof(kFiguresTag) - 1)));
            }
        }
        if (!got) {
            std::fprintf(stderr, "bench_cards_e2e: the run of %d cards failed\n", n);
            return 1;
        }
        const Figures f = *got;
        all.push_back(f);
        const double reply = double(f.replyBytes) / 1024.0;
        std::printf("\n%d cards, reply %.1f MiB (curl's second download %s the connection)\n", n, reply / 1024,
                    f.curlReused ? "reused" : "did NOT reuse");
        std::printf("  load to first frame with rows: cold %.0f ms, warm %.0f ms; curl -k %.0f ms; warm/curl %.2f "
                    "(goal <= 2: %s), cold/curl %.2f\n",
                    f.coldMs, f.warmMs, f.curlMs, f.warmMs / f.curlMs, verdict(f.warmMs <= 2 * f.curlMs),
                    f.coldMs / f.curlMs);
        std::printf("  machine load %.1f at the start, %.1f at the end (%d cores); the reader's kernels: %s\n",
                    f.loadBefore, f.loadAfter, QThread::idealThreadCount(), CardExportReader::kernels().constData());
        std::printf("  a bare QNetworkAccessManager's download: %.0f ms (%.2fx curl); warm/bare Qt %.2f (rounds "
                    "%.2f-%.2f; goal <= 1.3: %s), cold/bare Qt %.2f\n",
                    f.qtMs, f.qtMs / f.curlMs, f.warmMs / f.qtMs, f.warmQtLow, f.warmQtHigh,
                    verdictFrom(n, 100000, f.warmMs <= 1.3 * f.qtMs), f.coldMs / f.qtMs);
        std::printf("  reload after a change, scrolled to the middle: %.0f ms; curl -k after a change %.0f ms; "
                    "reload/curl %.2f (goal <= 2: %s); top row %s, %d resets\n",
                    f.placeMs, f.placeCurlMs, f.placeMs / f.placeCurlMs, verdict(f.placeMs <= 2 * f.placeCurlMs),
                    f.placeKept ? "kept" : "LOST", f.placeResets);
        std::printf("  curl -k once the back end has built the export anew: %.0f ms, %.2fx curl before the change\n",
                    f.rebuiltCurlMs, f.rebuiltCurlMs / f.curlMs);
        std::printf("  keystroke: its work %.2f ms, to the frame %.2f ms; plain scan of the packed text %.2f ms, "
                    "work/scan %.2f (keys %.2f-%.2f; goal <= 1: %s), frame/scan %.2f; case-blind scan of the four "
                    "fields %.2f ms, work/that %.2f\n",
                    f.keyWorkMs, f.keyMs, f.packedScanMs, f.keyWorkMs / f.packedScanMs, f.keyPackedLow, f.keyPackedHigh,
                    verdictAt(n, 1000000, f.keyWorkMs <= f.packedScanMs), f.keyMs / f.packedScanMs, f.scanMs,
                    f.keyWorkMs / f.scanMs);
        std::printf("  longest main-thread stall: first visit (the tab's QML made too) %.0f ms, warm reloads %.0f ms, "
                    "keystrokes %.0f ms (goal <= 250: %s)\n",
                    f.coldStallMs, f.loadStallMs, f.keyStallMs,
                    verdict(f.coldStallMs <= 250 && f.loadStallMs <= 250 && f.keyStallMs <= 250));
        std::printf("  memory of the first visit: idle %lld KiB, peak +%lld KiB (%.2fx the reply, goal <= 1.5: %s), "
                    "held +%lld KiB (%.2fx, goal <= 1.0: %s)\n",
                    (long long)f.idleKiB, (long long)(f.peakKiB - f.idleKiB), double(f.peakKiB - f.idleKiB) / reply,
                    verdictAt(n, 100000, double(f.peakKiB - f.idleKiB) <= 1.5 * reply),
                    (long long)(f.heldKiB - f.idleKiB), double(f.heldKiB - f.idleKiB) / reply,
                    verdictAt(n, 100000, double(f.heldKiB - f.idleKiB) <= 1.0 * reply));
        std::printf("  of what is held: the card store %lld KiB (%.2fx the reply), the tab's statuses, search text, "
                    "filter and rows %lld KiB (%.2fx)\n",
                    (long long)f.storeKiB, double(f.storeKiB) / reply, (long long)f.indexKiB,
                    double(f.indexKiB) / reply);
        std::fflush(stdout);
    }

    if (all.size() > 1) {
        const Figures &base = all.front();
        std::printf("\nper card against %d cards (goal <= 1.3)\n", base.cards);
        std::printf("  %10s %8s %8s %8s %8s %8s %9s %8s %8s\n", "cards", "cold", "warm", "curl", "bare Qt", "reload",
                    "key work", "peak", "held");
        for (const Figures &f : all) {
            const double k = double(base.cards) / double(f.cards);
            const auto r = [k](double v, double b) { return b > 0 ? v * k / b : 0.0; };
            std::printf("  %10d %8.2f %8.2f %8.2f %8.2f %8.2f %9.2f %8.2f %8.2f\n", f.cards, r(f.coldMs, base.coldMs),
                        r(f.warmMs, base.warmMs), r(f.curlMs, base.curlMs), r(f.qtMs, base.qtMs),
                        r(f.placeMs, base.placeMs), r(f.keyWorkMs, base.keyWorkMs),
                        r(double(f.peakKiB - f.idleKiB), double(base.peakKiB - base.idleKiB)),
                        r(double(f.heldKiB - f.idleKiB), double(base.heldKiB - base.idleKiB)));
        }
    }
    return 0;
}
