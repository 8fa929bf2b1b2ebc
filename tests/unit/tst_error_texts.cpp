/*
 * Serves prepared HTTP replies from a local TLS server and compares the text that comes out of
 * APIClient, the message cleaner, the cutter, the list models and two QML screens. Most tests come
 * in pairs: a _data slot lists the inputs with the exact text expected, and the slot of the same
 * name runs once for each row. init() builds a fresh server, client and log capture before a row
 * and cleanup() takes them down, so rows share no replies or log lines. Where slow work is the
 * risk, a test also measures elapsed time or the longest pause of the event loop.
 */
#include "APIClient.h"
#include "AnnouncementModels.h"
#include "BillingLists.h"
#include "BillingModels.h"
#include "CardModels.h"
#include "DashboardModels.h"
#include "DashboardViewModel.h"
#include "HTMLScraper.h"
#include "InstanceModels.h"
#include "QuickFind.h"
#include "RunTask.h"
#include "ScreenHarness.h"
#include "SecurityCenterViewModel.h"
#include "SecurityLists.h"
#include "SecurityModels.h"
#include "TestRsaKey.h"
#include "TextCut.h"
#include "TlsTestServer.h"
#include "VantrelAdminApp.h"
#include "tst_dashboard_replies.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

// Lets Reply be a column of the data tables. The macro specialises a Qt template, so it has to
// stand at global scope, ahead of the anonymous namespace.
Q_DECLARE_METATYPE(Reply)

namespace {

// A single UTF-16 unit, so 299 plain characters plus this one make exactly 300.
constexpr QChar Ellipsis(0x2026);

QByteArray jsonMessage(const char *key, const QString &message)
{
    // Going through QJsonDocument escapes quotes in the message, so markup such as class="alert"
    // still gives a valid JSON body.
    return QJsonDocument(QJsonObject{{QString::fromLatin1(key), message}}).toJson(QJsonDocument::Compact);
}

// The division rounds down, so the result is a whole number of pieces and never longer than
// totalBytes: a 13-byte piece for 200 bytes is repeated 15 times, giving 195. The piece must not
// be empty.
QByteArray repeated(const QByteArray &piece, qsizetype totalBytes) { return piece.repeated(totalBytes / piece.size()); }

/// The text a failed call shows, "" when it did not fail.
template<typename T> QString shownBy(QCoro::Task<T> task)
{
    // runTask() lets the task's exception through to here. Only AppError is turned into text;
    // another exception type leaves this function and fails the test.
    try {
        runTask(std::move(task));
    } catch (const AppError &e) {
        return e.errorDescription();
    }
    return QString();
}

/// What is left of a shown text once its quoted field names (and "JSON", which the fixed texts name) are
/// taken out: it must hold no ASCII letter, since every word of it is the vendor's language.
bool speaksOnlyChinese(const QString &text)
{
    // Matches quoted names made of ASCII letters and underscores only. A field name with a digit
    // would be left in the text and fail the check.
    static const QRegularExpression quotedField(QStringLiteral(R"("[A-Za-z_]+"|JSON)"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // Works on a copy because remove() edits in place. For example, 字段 "code" 应为整数 loses "code"
    // and passes, while a stray parser word would keep its letters and fail.
    return !QString(text).remove(quotedField).contains(latin);
}

/// The messages written to the decoding log while a test runs.
QStringList *g_decodeLog = nullptr;
// The handler that was active before init() installed ours. Messages of other categories are
// passed on to it, and cleanup() puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Qt takes a plain function pointer as message handler, so there is no object to reach the list
// through; that is why the list is found by way of g_decodeLog.
void captureDecodeLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Both pointers are tested before use: the list is only set while a test runs, and a message
    // may carry no category. The category is compared by content, not by address.
    if (g_decodeLog && context.category && qstrcmp(context.category, "vantrel.decode") == 0) {
        g_decodeLog->append(message);
        // A captured line stops here and does not also appear in the test output.
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

/// The longest time the main thread went without turning its event loop while it is measured.
class LoopGapMeter
{
public:
    // A 1 ms timer can only fire when the event loop turns, so the time between two timeouts is
    // how long the loop was held up. Needs a thread with a running event loop, and measures from
    // construction on.
    LoopGapMeter()
    {
        m_timer.setInterval(1);
        // restart() returns the time since the last turn and starts the next span in one step, so
        // no time falls between two measurements. The timer is also the context object, which ends
        // the connection with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                         [this] { m_longest = qMax(m_longest, m_sinceLastTurn.restart()); });
        m_sinceLastTurn.start();
        m_timer.start();
    }
    // Counts the span still running as well, since a stall that has not yet ended has had no
    // timeout to record it. With 40 ms recorded and 900 ms since the last turn, the answer is 900.
    [[nodiscard]] qint64 longestMs() { return qMax(m_longest, m_sinceLastTurn.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLastTurn;
    qint64 m_longest = 0;
};

// Has a form but neither a password field nor an alert box, which sets it apart from the sign-in
// pages used further down.
const QByteArray PortalPage = "<!doctype html><html><head><title>Welcome to the portal</title>"
                              "<style>body{font:14px sans-serif}</style></head><body>"
                              "<h1>Welcome to the portal</h1><p>Accept the terms to get online.</p>"
                              "<form action=\"/accept\"><button>Accept</button></form></body></html>";

} // namespace

/// The texts a person sees when the back end answers with something other than what was asked for:
/// messages and error pages as readable text of a bounded length, decoding failures in Chinese, the sign-in
/// answered by a web page, and what the error view shows through the real client.
class TestErrorTexts : public screenharness::ScreenTest
{
    Q_OBJECT

    std::unique_ptr<APIClient> m_client;
    // Filled through g_decodeLog while a test runs, and emptied by init().
    QStringList m_decodeLog;
    // Replies by request path. A member rather than a local, because the server's handler looks
    // them up when a request arrives and can outlive the test function that set it.
    QMap<QByteArray, Reply> m_replies;

    void serve(const Reply &reply)
    {
        // The reply is captured by value: the handler runs later, when the caller's object may be
        // gone. The path is ignored, so any request gets this same answer.
        m_server->setHandler([reply](const RecordedRequest &) { return reply; });
    }

private Q_SLOTS:
    // A message of a disabled category is dropped before it reaches a message handler, so without
    // this rule debug lines would never get to captureDecodeLog().
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("vantrel.decode.debug=true")); }

    // Runs before each test and each data row. The server comes first because the settings are
    // made from it, and the client is made from the settings.
    void init()
    {
        m_server = std::make_unique<TlsTestServer>();
        QVERIFY2(m_server->isReady(), qPrintable(m_server->errorText()));
        Settings settings = testSettings(*m_server);
        // A new service name each time, so that nothing kept in the keychain under one row's name
        // can be found by another row.
        settings.keychainService = QStringLiteral("com.vantrel.test.texts.")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_client = std::make_unique<APIClient>(settings);
        m_decodeLog.clear();
        // The list is emptied and in place before the handler is installed, so the first message
        // captured already has somewhere to go.
        g_decodeLog = &m_decodeLog;
        g_previousHandler = qInstallMessageHandler(captureDecodeLog);
    }

    void cleanup()
    {
        // The previous handler returns before the pointer is cleared and the client destroyed, so
        // nothing logged during teardown is added to the list.
        qInstallMessageHandler(g_previousHandler);
        g_decodeLog = nullptr;
        // Released before tearDown(), while the server it was set up for still exists.
        m_client.reset();
        tearDown();
    }

    // ---- a failed reply's body, as the screen shows it

    void failedReplyShowsReadableText_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("shown");

        // 400 characters are 1,200 bytes in UTF-8. The 299 expected below show that the limit
        // counts characters and not bytes.
        const QString longChinese = QString(400, QChar(0x4E2D));
        const QString noSpaces100k(100000, u'a');
        // Just under the client's limit for an error page (256 KiB): read whole, then cut.
        const QString noSpaces250k(250000, u'a');
        const QString noSpaces1m(1000000, u'a');
        // clang-format off
        QTest::newRow("short JSON message, unchanged")
            << Reply::json(jsonMessage("msg", QStringLiteral("统计服务不可用")), 500) << QStringLiteral("统计服务不可用");
        // The limit is 300 including the ellipsis, so 299 characters of the message remain.
        QTest::newRow("long JSON message")
            << Reply::json(jsonMessage("msg", longChinese), 500) << QString(299, QChar(0x4E2D)) + Ellipsis;
        QTest::newRow("100,000 characters without a space")
            << Reply::json(jsonMessage("error", noSpaces100k), 500) << QString(299, u'a') + Ellipsis;
        QTest::newRow("250,000 characters without a space")
            << Reply::json(jsonMessage("detail", noSpaces250k), 500) << QString(299, u'a') + Ellipsis;
        // Plain text and page text have a tighter bound than a JSON message: 120 characters, with
        // no ellipsis added.
        QTest::newRow("250,000 characters of plain text") << Reply::text(noSpaces250k.toLatin1(), 500) << QString(120, u'a');
        QTest::newRow("250,000 characters in a page")
            << Reply::html("<html><body><p>" + noSpaces250k.toLatin1() + "</p></body></html>", 500) << QString(120, u'a');
        // Past it the page is not read at all, and the status speaks.
        QTest::newRow("1,000,000 characters without a space")
            << Reply::json(jsonMessage("detail", noSpaces1m), 500) << QStringLiteral("请求失败 (HTTP 500)");
        QTest::newRow("1,000,000 characters in a page")
            << Reply::html("<html><body><p>" + noSpaces1m.toLatin1() + "</p></body></html>", 500)
            << QStringLiteral("请求失败 (HTTP 500)");
        // A tag becomes a space rather than nothing, which keeps the words on either side apart.
        // Spaces at the two ends are trimmed.
        QTest::newRow("markup inside a JSON message")
            << Reply::json(jsonMessage("msg", QStringLiteral("<div class=\"alert\"><b>卡密</b>不存在</div>")), 400)
            << QStringLiteral("卡密 不存在");
        // A "<" that no ">" follows is text, and a block never closed is only its opening tag: the words stay.
        QTest::newRow("tags never closed")
            << Reply::html(repeated("<div class=\"x", 200000), 500) << QString::fromLatin1(repeated("<div class=\"x", 200)).left(120);
        QTest::newRow("text, then a tag cut off")
            << Reply::html("<p>网关超时</p><div class=\"x<div class=\"x", 504) << QStringLiteral("网关超时 <div class=\"x<div class=\"x");
        // Without its end mark the comment is treated like a tag and stops at the first ">". "<!--
        // <p>" goes as one piece, and the words after it stay.
        QTest::newRow("comment never closed")
            << Reply::html("<h2>服务维护中</h2><!-- <p>内部说明</p>", 503) << QStringLiteral("服务维护中 内部说明");
        // The opening script tag and the "<b>" inside the string each turn into a space; the rest
        // of the script is kept as text.
        QTest::newRow("script never closed")
            << Reply::html("<p>请稍后再试</p><script>var s = '<b>' + x;", 500) << QStringLiteral("请稍后再试 var s = ' ' + x;");
        QTest::newRow("style never closed")
            << Reply::html("<p>请稍后再试</p><style>p { color: red }", 500) << QStringLiteral("请稍后再试 p { color: red }");
        // Styles, scripts, comments and tags leave no words here, so the text falls back to the
        // HTTP status.
        QTest::newRow("a page of markup only")
            << Reply::html("<!doctype html><html><head><style>body{margin:0}</style><script>boot()</script></head>"
                           "<body><div><br><img src=\"x.png\"></div><!-- empty --></body></html>",
                           503)
            << QStringLiteral("请求失败 (HTTP 503)");
        // Entities have to be resolved after the tags are stripped, or the decoded <库> would
        // itself look like a tag and vanish. &#39; is decoded along with the named ones, while
        // &#25968; and &#8230; stay as written.
        QTest::newRow("entities: the named ones, no numeric")
            << Reply::html("<h1>&#25968;据&nbsp;&lt;库&gt; &amp;&#39;&#8230;</h1>", 500) << QStringLiteral("&#25968;据 <库> &'&#8230;");
        // The h1 wins over both the title and the remaining text, so neither the bare "502" nor
        // "nginx" is added.
        QTest::newRow("an error page's heading, unchanged")
            << Reply::html("<html><head><title>502</title></head><body><center><h1>502 Bad Gateway</h1></center>"
                           "<hr><center>nginx</center></body></html>",
                           502)
            << QStringLiteral("502 Bad Gateway");
        // Status 200 does not make this a success. The text names the requested path and shows
        // nothing of the page.
        QTest::newRow("a portal page where data was expected")
            << Reply::html(PortalPage, 200)
            << QStringLiteral("/admin/custom_dashboard/data 返回的是网页而不是数据，服务端可能还没更新");
        // The heading alone is valid UTF-8, but the two bytes before it are not. The body is then
        // given up as a whole instead of being shown in part.
        QTest::newRow("bad UTF-8") << Reply::html("\xff\xfe<h1>\xe9\x94\x99</h1>", 500) << QStringLiteral("请求失败 (HTTP 500)");
        // clang-format on
    }

    void failedReplyShowsReadableText()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, shown);
        serve(reply);
        // The path matters even though the server ignores it: the portal row expects to find it in
        // the text.
        const QString text = shownBy(
            m_client->getJSON<DashboardStats>(QString::fromLatin1(DashboardViewModel::StatsPath)));
        // Comparing the sizes first makes a wrong cut show up as two numbers instead of two very
        // long strings.
        QCOMPARE(text.size(), shown.size());
        QCOMPARE(text, shown);
    }

    // Each of these took the old reader seconds to minutes for a megabyte: its patterns backtracked from
    // every "<" to the end of the text.
    void cleanerTakesLinearTime_data()
    {
        QTest::addColumn<QByteArray>("body");
        // 1,048,576 bytes. The repeated bodies can be a few bytes shorter, because repeated() only
        // adds whole pieces.
        const qsizetype megabyte = 1 << 20;
        // clang-format off
        QTest::newRow("no spaces") << QByteArray(megabyte, 'a');
        QTest::newRow("divs never closed") << repeated("<div class=\"x", megabyte);
        QTest::newRow("alert boxes never closed") << repeated("<div class=\"alert\">x", megabyte);
        QTest::newRow("headings never closed") << repeated("<h1>x", megabyte);
        QTest::newRow("lone angle brackets") << repeated("a < b ", megabyte);
        QTest::newRow("comments never closed") << repeated("<!--", megabyte);
        QTest::newRow("styles never closed") << repeated("x<style", megabyte);
        QTest::newRow("references never ended") << repeated("&#1", megabyte);
        // The only ">" is the last byte, so the first "<" opens a tag that spans the whole
        // megabyte, and a search from there has to travel to the very end.
        QTest::newRow("one closing tag at the end") << repeated("<div class=\"alert", megabyte) + ">";
        // clang-format on
    }

    void cleanerTakesLinearTime()
    {
        QFETCH(QByteArray, body);
        QElapsedTimer timer;
        timer.start();
        // Called directly, because a body of this size is past the client's limit for error pages
        // and would not get as far as the cleaner.
        const QString message = APIError::extractMessage(body);
        const qint64 ms = timer.elapsed();
        // A wide margin for slow machines that still catches quadratic work, which takes far
        // longer on a megabyte.
        QVERIFY2(ms < 1500, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        // A loose bound: size() counts UTF-16 units, while the cut goes by whole characters, which
        // may take several units each.
        QVERIFY(message.size() <= APIError::MessageLength * 2);
        // Markup never shows; a "<" that no ">" follows is not markup.
        QVERIFY(!message.contains(u'<') || !body.contains('>'));
    }

    // ---- cutting at user-perceived characters

    void cutKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cut");
        // Three emoji joined by two zero-width joiners: 8 UTF-16 units that a reader sees as one
        // character. The flag below is 4 units and also one character.
        const QString family = QStringLiteral("👨‍👩‍👧");
        const QString flag = QStringLiteral("🇨🇳");
        // clang-format off
        QTest::newRow("short, unchanged") << QStringLiteral("卡密不存在") << QStringLiteral("卡密不存在");
        QTest::newRow("exactly the length, unchanged") << QString(300, u'a') << QString(300, u'a');
        // The ellipsis takes the place of a character instead of being added to the 300, so going
        // one over costs two characters of text.
        QTest::newRow("one more") << QString(301, u'a') << QString(299, u'a') + Ellipsis;
        // 298 letters, the family and "tail" are 303 characters. The family is the 299th and stays
        // whole, so the result is 300 characters but 298 + 8 + 1 = 307 units.
        QTest::newRow("emoji of several code points at the cut")
            << QString(298, u'a') + family + QStringLiteral("tail") << QString(298, u'a') + family + Ellipsis;
        // 301 characters, so two flags go. The cut must fall between flags, because half of one
        // would show as a lone letter symbol.
        QTest::newRow("flag at the cut") << QString(298, u'a') + flag + flag + flag << QString(298, u'a') + flag + Ellipsis;
        // The e and its two accents are one character, the 299th. Cutting between them would
        // change the letter that is shown.
        QTest::newRow("combining accents at the cut")
            << QString(298, u'a') + QStringLiteral("e\u0301\u0301x") + QString(9, u'y')
            << QString(298, u'a') + QStringLiteral("e\u0301\u0301") + Ellipsis;
        // The 299th character is the blank. It is dropped, so this result has 299 characters
        // rather than 300.
        QTest::newRow("no blank before the ellipsis") << QString(298, u'a') + QStringLiteral(" bbbb")
                                                      << QString(298, u'a') + Ellipsis;
        // One character of a million code units: nothing to cut, and found without quadratic work.
        QTest::newRow("one very long character") << u'a' + QString(1000000, QChar(0x0301)) << u'a' + QString(1000000, QChar(0x0301));
        // clang-format on
    }

    void cutKeepsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, cut);
        QElapsedTimer timer;
        timer.start();
        // Time is checked before the comparisons, so that comparing long strings does not count
        // against the cutter.
        const QString bounded = textcut::bounded(text, APIError::MessageLength);
        QVERIFY(timer.elapsed() < 1500);
        QCOMPARE(bounded.size(), cut.size());
        QCOMPARE(bounded, cut);
        // Cutting a second time must change nothing, so text may pass through more than one cut.
        // The family row shows why units cannot be counted: 307 of them still have to be accepted
        // as 300 characters.
        QCOMPARE(textcut::bounded(bounded, APIError::MessageLength), bounded);
    }

    // ---- decoding failures, in the vendor's words

    void decodingFailureSaysWhatWasWrong_data()
    {
        using Read = std::function<QString(APIClient &)>;
        // The type to decode is a template argument, fixed at compile time, so a row carries the
        // whole typed call instead of a type name.
        QTest::addColumn<Read>("read");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");

        const QString path = QStringLiteral("/x");
        // The path is captured by value in these readers, because the rows run after this function
        // has returned.
        const Read dashboard = [path](APIClient &c) { return shownBy(c.getJSON<DashboardStats>(path)); };
        const Read summary = [path](APIClient &c) {
            return shownBy(c.getJSON<SecurityEnvelope<SecuritySnapshot>>(path));
        };
        const Read incidents = [path](APIClient &c) {
            return shownBy(c.getJSON<SecurityEnvelope<SecurityPage>>(path));
        };
        const Read subscription = [path](APIClient &c) { return shownBy(c.getJSON<SubscriptionStatus>(path)); };
        const Read catalog = [path](APIClient &c) { return shownBy(c.getJSON<BillingCatalog>(path)); };
        const Read orders = [path](APIClient &c) { return shownBy(c.getJSON<OrdersEnvelope>(path)); };
        const Read update = [path](APIClient &c) { return shownBy(c.getJSON<AppUpdateInfo>(path)); };
        const Read lookup = [path](APIClient &c) { return shownBy(c.getJSON<InstanceLookupResponse>(path)); };
        // From here on the readers expect a list at the top level, so it is the elements that can
        // have the wrong type.
        const Read instances = [path](APIClient &c) { return shownBy(c.getJSONArray<Instance>(path)); };
        const Read cards = [path](APIClient &c) { return shownBy(c.getJSONArray<Card>(path)); };
        const Read announcements = [path](APIClient &c) { return shownBy(c.getJSONArray<Announcement>(path)); };
        const Read opsList = [path](APIClient &c) { return shownBy(c.getJSONDictionaryArray(path)); };

        // One text for the various kinds of malformed JSON; the exact reason is left to the log.
        const QString broken = QStringLiteral("数据解析失败：返回的数据不完整或格式错误");
        // clang-format off
        QTest::newRow("dashboard: a list") << dashboard << QByteArray("[]") << QStringLiteral("数据解析失败：应为对象，实际为数组");
        QTest::newRow("dashboard: cut off") << dashboard << QByteArray(R"({"total_cards": 1)") << broken;
        QTest::newRow("dashboard: no colon") << dashboard << QByteArray(R"({"total_cards" 1})") << broken;
        // Also a list where an object is due, but malformed JSON is reported ahead of a wrong
        // type.
        QTest::newRow("dashboard: cut off in a number") << dashboard << QByteArray("[1") << broken;
        QTest::newRow("dashboard: garbage after the object") << dashboard << QByteArray("{} x") << broken;
        // This body is cut off too. The parser gives up on the depth before it reaches the end, so
        // the nesting is what gets reported.
        QTest::newRow("dashboard: 100,000 levels deep")
            << dashboard << QByteArray(100000, '[') << QStringLiteral("数据解析失败：返回的数据嵌套层级过深");
        // No conversion is attempted: the text "0" is not read as the number 0, nor is 0.5 in the
        // next row cut down to an integer.
        QTest::newRow("security: code a text") << summary << QByteArray(R"({"code": "0", "data": {}})")
                                               << QStringLiteral("数据解析失败：字段 \"code\" 应为整数，实际为文本");
        QTest::newRow("security: code a real") << summary << QByteArray(R"({"code": 0.5, "data": {}})")
                                               << QStringLiteral("数据解析失败：字段 \"code\" 应为整数，实际为小数");
        QTest::newRow("security: no code") << summary << QByteArray(R"({"data": {}})")
                                           << QStringLiteral("数据解析失败：缺少字段 \"code\"");
        QTest::newRow("security: data a list") << incidents << QByteArray(R"({"code": 0, "data": []})")
                                               << QStringLiteral("数据解析失败：字段 \"data\" 应为对象，实际为数组");
        QTest::newRow("security: a list") << incidents << QByteArray("[{}]") << QStringLiteral("数据解析失败：应为对象，实际为数组");
        QTest::newRow("subscription: a list") << subscription << QByteArray("[1]") << QStringLiteral("数据解析失败：应为对象，实际为数组");
        QTest::newRow("catalog: a list") << catalog << QByteArray("[]") << QStringLiteral("数据解析失败：应为对象，实际为数组");
        QTest::newRow("orders: a list") << orders << QByteArray("[null]") << QStringLiteral("数据解析失败：应为对象，实际为数组");
        QTest::newRow("update: a list") << update << QByteArray("[]") << QStringLiteral("数据解析失败：应为对象，实际为数组");
        QTest::newRow("instance lookup: items a text") << lookup << QByteArray(R"({"items": "x"})")
                                                       << QStringLiteral("数据解析失败：字段 \"items\" 应为数组，实际为文本");
        // The field itself is a list as it should be, so the text speaks of its entries. In the
        // row above it is the field that is wrong.
        QTest::newRow("instance lookup: items of numbers") << lookup << QByteArray(R"({"items": [1]})")
                                                           << QStringLiteral("数据解析失败：字段 \"items\" 的条目应为对象，实际为整数");
        QTest::newRow("instances: an object without a list") << instances << QByteArray(R"({"data": 3})")
                                                             << QStringLiteral("数据解析失败：应为数组，实际为对象");
        // The list is the whole reply, so there is no field name to give for a bad element.
        QTest::newRow("instances: null elements") << instances << QByteArray("[null]") << QStringLiteral("数据解析失败：应为对象，实际为空值");
        QTest::newRow("cards: numbers") << cards << QByteArray("[1, 2]") << QStringLiteral("数据解析失败：应为对象，实际为整数");
        QTest::newRow("announcements: texts") << announcements << QByteArray(R"(["a"])") << QStringLiteral("数据解析失败：应为对象，实际为文本");
        // This reader has its own text for a malformed reply, not the shared one. It contains
        // "JSON", which speaksOnlyChinese() takes out before looking for Latin letters.
        QTest::newRow("operations list: cut off") << opsList << QByteArray(R"([{"a": )") << QStringLiteral("数据解析失败：响应非 JSON 数组");
        // clang-format on
    }

    void decodingFailureSaysWhatWasWrong()
    {
        using Read = std::function<QString(APIClient &)>;
        // Has to be the same type as in the _data slot, since QFETCH checks the column's type.
        QFETCH(Read, read);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        serve(Reply::json(body));
        const QString text = read(*m_client);
        QCOMPARE(text, shown);
        // Catches a C++ type name or an English parser message slipping into the text on screen.
        QVERIFY2(speaksOnlyChinese(text), qPrintable(text));
    }

    // What the vendor is not shown goes to the log: our type and the parser's words, never the reply itself.
    void technicalDetailGoesToTheLog()
    {
        // The marker word sits exactly where an integer is due, so a log line that quoted the
        // offending value would be caught by the loop at the end.
        serve(Reply::json(R"({"code": "tok-SECRET-1", "data": {}})"));
        // The returned text is not needed here; shownBy() is used to run the call and absorb its
        // AppError.
        shownBy(m_client->getJSON<SecurityEnvelope<SecuritySnapshot>>(QStringLiteral("/admin/ban_center/data")));
        // One failure writes exactly one line. The list is not emptied between the two halves, so
        // the count is 2 after the second.
        QCOMPARE(m_decodeLog.size(), 1);
        QVERIFY2(m_decodeLog.first().contains(QLatin1String("SecurityEnvelope.code")), qPrintable(m_decodeLog.first()));
        QVERIFY(m_decodeLog.first().contains(QLatin1String("integer")));

        // Fails in the JSON parser instead of the typed decoding: the colon is missing. The log
        // then has to give the path, the parser's reason and the position.
        serve(Reply::json(R"({"total_cards" "SECRET-2"})"));
        shownBy(m_client->getJSON<DashboardStats>(QStringLiteral("/admin/custom_dashboard/data")));
        QCOMPARE(m_decodeLog.size(), 2);
        QVERIFY2(m_decodeLog.last().contains(QLatin1String("/admin/custom_dashboard/data")),
                 qPrintable(m_decodeLog.last()));
        // This is Qt's own wording for a missing colon, so the check depends on QJsonParseError
        // keeping it.
        QVERIFY(m_decodeLog.last().contains(QLatin1String("missing name separator")));
        QVERIFY(m_decodeLog.last().contains(QLatin1String("at offset ")));

        for (const QString &line : std::as_const(m_decodeLog))
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
    }

    // ---- the sign-in answered by something other than the sign-in's reply

    void signInReplyThatIsAPage_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("a portal page") << Reply::html(PortalPage)
                                       << QStringLiteral("登录失败：服务器返回的是网页而不是登录结果，请检查网络后重试");
        // The alert's words are used although the page also has a heading, and the web-page text
        // of the row above must not appear: a password field marks this as the sign-in page.
        QTest::newRow("the sign-in page with an alert")
            << Reply::html("<html><h1>登录</h1><div class=\"alert alert-danger\">用户名或密码错误</div>"
                           "<form><input name=\"password\" type=\"password\"></form></html>")
            << QStringLiteral("用户名或密码错误");
        // No reason given: the screen says to check the account and password, not the page's heading.
        QTest::newRow("the sign-in page without an alert")
            << Reply::html("<html><h1>登录</h1><form><input name=\"password\" type=\"password\"></form></html>") << QString();
        QTest::newRow("an empty page") << Reply::html("<html><body></body></html>") << QString();
        QTest::newRow("a short JSON refusal") << Reply::json(R"({"msg": "验证码错误"})", 400) << QStringLiteral("验证码错误");
        QTest::newRow("a long JSON refusal")
            << Reply::json(jsonMessage("msg", QString(1000, u'x')), 400) << QString(299, u'x') + Ellipsis;
        // With an error status the page's heading is shown, unlike the heading of the sign-in page
        // above.
        QTest::newRow("an error page") << Reply::html("<html><body><h1>502 Bad Gateway</h1></body></html>", 502)
                                       << QStringLiteral("502 Bad Gateway");
        // clang-format on
    }

    void signInReplyThatIsAPage()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        // A real key, checked before use, because the sign-in is handed its public half. A broken
        // one could make login() fail before the reply under test is reached.
        const TestRsaKey key;
        QVERIFY(key.isValid());
        // The order of the queue matters: the key is the answer to the first request, and the
        // reply under test to the one after it.
        m_server->enqueue(Reply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("key_id"), QStringLiteral("k-1")},
                                      {QStringLiteral("spki_b64"), QString::fromLatin1(key.spkiDER().toBase64())}})
                .toJson(QJsonDocument::Compact)));
        m_server->enqueue(reply);
        // No shownBy() here: a refused sign-in comes back as a result with success unset, so an
        // exception would be a failure of the test.
        const LoginResult result = runTask(m_client->login(QStringLiteral("admin"), QStringLiteral("pw")));
        QVERIFY(!result.success);
        QCOMPARE(result.message.value_or(QStringLiteral("<none>")), message);
    }

    // ---- through the real client to the real error view

    void errorViewShowsBoundedPlainText_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("a message of 250,000 characters without a space")
            << Reply::json(jsonMessage("msg", QString(250000, u'w')), 500) << QString(299, u'w') + Ellipsis;
        QTest::newRow("a message of 1,000,000 characters without a space")
            << Reply::json(jsonMessage("msg", QString(1000000, u'w')), 500) << QStringLiteral("请求失败 (HTTP 500)");
        // The alert box is preferred to the h1, so "500" does not appear, and the closing b tag
        // leaves the space between the two parts.
        QTest::newRow("an error page")
            << Reply::html("<!doctype html><html><head><style>h1{color:red}</style></head><body>"
                           "<div class=\"alert alert-danger\"><b>统计服务</b>暂时不可用</div><h1>500</h1></body></html>",
                           500)
            << QStringLiteral("统计服务 暂时不可用");
        // About a megabyte, past the limit for an error page, so the markup is never looked at and
        // the status speaks.
        QTest::newRow("an error page of broken markup")
            << Reply::html(repeated("<div class=\"x", 1 << 20), 502) << QStringLiteral("请求失败 (HTTP 502)");
        // clang-format on
    }

    void errorViewShowsBoundedPlainText()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, shown);
        m_replies = dashboardReplies(1);
        // Replaces the normal answer for this one path, so the statistics are the only request
        // made to fail.
        m_replies.insert(DashboardViewModel::StatsPath, reply);
        m_server->setHandler([this](const RecordedRequest &request) {
            // Paths that are not in the map get a harmless "no update" answer instead of an error
            // that could cloud the result.
            return m_replies.value(request.path(), Reply::json(R"({"has_update": false})"));
        });
        // A settings file with a fresh name, so no stored preference carries over from another
        // row.
        m_app = std::make_unique<VantrelAdminApp>(
            testSettings(*m_server), UserDefaults(m_dir.filePath(QUuid::createUuid().toString() + ".ini")));
        // Sets the state directly, so no sign-in has to be played through the server first.
        m_app->session()->setPhase(SessionStore::Phase::SignedIn);
        QString error;
        m_window = screenharness::showScreen(m_engine, "DashboardView", QSize(390, 844), &error);
        QVERIFY2(m_window, qPrintable(error));

        // Created after the window is up, so loading the QML does not count, while the request,
        // the layout and the painting do.
        LoopGapMeter meter;
        QMetaObject::invokeMethod(quickfind::item(window(), QStringLiteral("dashboardView")), "tabBecameCurrent");
        // Waits by turning the event loop, which also lets the meter's timer fire between checks.
        QTRY_VERIFY(find(QStringLiteral("dashboardError")));
        QQuickItem *message = find(QStringLiteral("errorMessage"));
        QVERIFY(message);
        // Grabbing the window forces a frame to be drawn, so laying out and painting the message
        // falls within the measured time.
        QTRY_VERIFY(!window()->grabWindow().isNull());
        // Read before the checks below, so that their own time is not counted as a stall.
        const qint64 longestStall = meter.longestMs();
        qInfo("longest main-thread stall: %lld ms", longestStall);

        QCOMPARE(screenharness::textOf(message), shown);
        // Even the longest message must leave more than half of the window's height free.
        QVERIFY(message->height() < window()->height() / 2.0);
        QVERIFY2(longestStall < 1000, qPrintable(QStringLiteral("%1 ms").arg(longestStall)));
    }
    // ---- a record's field of megabytes, in a list row

    // Laying out a 1 MB field in a row froze the main thread for 2.3 to 3.9 s (8 MB: 10 to 20 s).
    void rowsShowTheirFieldsCut()
    {
        // 8,388,608 characters, set in all the fields this test reads back from the first row.
        const QString big(8 << 20, u'a');
        // The row limit includes the ellipsis, just as the message limit does.
        const QString cut = QString(textcut::RowTextLength - 1, u'a') + Ellipsis;
        SecurityIncidentItem incident;
        incident.id = 1;
        incident.reasonLabel = big;
        incident.actionLabel = big;
        incident.ip = big;
        incident.softwareName = big;
        SecurityIncidentItem ordinary;
        ordinary.id = 2;
        ordinary.reasonLabel = QStringLiteral("暴力破解");
        ordinary.actionLabel = QStringLiteral("已封禁");
        ordinary.ip = QStringLiteral("10.0.0.8");
        ordinary.softwareName = QStringLiteral("演示实例");
        SecurityIncidentListModel incidents;
        // The oversized record stands next to an ordinary one, so the test shows both that long
        // fields are cut and that short ones pass unchanged.
        incidents.setItems({incident, ordinary});
        using I = SecurityIncidentListModel;
        // The machine text comes from the IP address here, as the records set no other machine
        // detail.
        for (int role : {I::TitleRole, I::ActionLabelRole, I::MachineTextRole, I::SoftwareNameRole})
            QCOMPARE(incidents.data(incidents.index(0), role).toString(), cut);
        QCOMPARE(incidents.data(incidents.index(1), I::TitleRole).toString(), QStringLiteral("暴力破解"));
        QCOMPARE(incidents.data(incidents.index(1), I::ActionLabelRole).toString(), QStringLiteral("已封禁"));
        QCOMPARE(incidents.data(incidents.index(1), I::MachineTextRole).toString(), QStringLiteral("10.0.0.8"));
        QCOMPARE(incidents.data(incidents.index(1), I::SoftwareNameRole).toString(), QStringLiteral("演示实例"));

        BillingOrder order;
        order.outTradeNo = big;
        order.status = big;
        BillingOrder paid;
        paid.outTradeNo = QStringLiteral("VT-002");
        paid.status = QStringLiteral("paid");
        BillingOrderListModel orders;
        orders.setOrders({order, paid});
        using O = BillingOrderListModel;
        QCOMPARE(orders.data(orders.index(0), O::OutTradeNoRole).toString(), cut);
        // A status the model has no label for is shown as it is, and so has to be cut as well. The
        // known "paid" below becomes its Chinese label.
        QCOMPARE(orders.data(orders.index(0), O::StatusLabelRole).toString(), cut);
        QCOMPARE(orders.data(orders.index(1), O::OutTradeNoRole).toString(), QStringLiteral("VT-002"));
        QCOMPARE(orders.data(orders.index(1), O::StatusLabelRole).toString(), QStringLiteral("已支付"));
    }

    // The whole road: a reply with two 3 MB fields reaches the security tab's row without a frozen screen.
    void securityRowWithAFieldOfMegabytes()
    {
        const QByteArray summary = "{\"code\": 0, \"data\": {\"banned_ips\": 1, \"top_reasons\": []}}";
        // Two fields of 3,145,728 bytes each, over 6 MB in a successful reply. The 256 KiB limit
        // for error pages must not stop it.
        const QByteArray page =
            "{\"code\": 0, \"data\": {\"items\": [{\"id\": 1, \"severity\": \"low\", \"reason_label\": \""
            + QByteArray(3 << 20, 'r') + "\", \"software_name\": \"" + QByteArray(3 << 20, 's') + "\"}]}}";
        // Captures copies of both bodies, since the handler stays with the server after this
        // function's locals are gone.
        m_server->setHandler([=](const RecordedRequest &r) {
            if (r.path() == SecurityCenterViewModel::SummaryPath)
                return Reply::json(summary);
            if (r.path() == SecurityCenterViewModel::IncidentsPath)
                return Reply::json(page);
            return Reply::json("{\"has_update\": false}");
        });
        m_app = std::make_unique<VantrelAdminApp>(
            testSettings(*m_server), UserDefaults(m_dir.filePath(QUuid::createUuid().toString() + ".ini")));
        m_app->session()->setPhase(SessionStore::Phase::SignedIn);
        QString error;
        m_window = screenharness::showScreen(m_engine, "SecurityCenterView", QSize(390, 844), &error);
        QVERIFY2(m_window, qPrintable(error));

        // Started before the tab loads, so whatever the main thread does with the 6 MB, from the
        // reply to the finished row, is measured.
        LoopGapMeter meter;
        QMetaObject::invokeMethod(quickfind::item(window(), QStringLiteral("securityCenterView")), "tabBecameCurrent");
        QTRY_VERIFY(find(QStringLiteral("incidentRow")));
        // Draws a frame with the row in it before the meter is read, so that the layout of the
        // long fields is included.
        QVERIFY(!window()->grabWindow().isNull());
        const qint64 longestStall = meter.longestMs();
        qInfo("longest main-thread stall: %lld ms", longestStall);

        // The two fields are filled with different letters, so a title and a software name that
        // changed places would fail here.
        QCOMPARE(screenharness::textOf(find(QStringLiteral("incidentTitle"))),
                 QString(textcut::RowTextLength - 1, u'r') + Ellipsis);
        QCOMPARE(screenharness::textOf(find(QStringLiteral("incidentSoftware"))),
                 QString(textcut::RowTextLength - 1, u's') + Ellipsis);
        QVERIFY2(longestStall < 1000, qPrintable(QStringLiteral("%1 ms").arg(longestStall)));
    }
};

QTEST_MAIN(TestErrorTexts)
#include "tst_error_texts.moc"
