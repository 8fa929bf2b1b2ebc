/*
 * Pins down the pure text and byte helpers around the API client by comparing exact results, with
 * no request sent. Qt Test pairs a slot with the one of the same name ending in _data: the latter
 * fills a table, then the former runs once per row and fetches its cells by column name. Column
 * names and types must therefore agree between the two slots. The rows share no state, so their
 * order is free. The last test has no table and checks the written cookie JSON directly.
 */
#include "APIClient.h"

#include <QtTest>

/// The client's static helpers, its error texts and the stored cookie list.
class TestAPIClientHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorDescriptions_data()
    {
        // This is an index into the array built in errorDescriptions(), so row numbers 0 to 6 must
        // follow that array's order. A new kind of error needs both an entry there and a row here.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("transport") << 0 << QStringLiteral("Connection refused");
        // A message given by the server is shown alone; the status 404 passed with it does not
        // appear in the text.
        QTest::newRow("http with message") << 1 << QStringLiteral("卡密不存在");
        // With an empty message the status fills the fallback text, here 500.
        QTest::newRow("http without message") << 2 << QStringLiteral("请求失败 (HTTP 500)");
        QTest::newRow("server") << 3 << QStringLiteral("无法获取 CSRF 令牌");
        // The error is built from the part after the colon only; errorDescription() puts the
        // prefix in front of it.
        QTest::newRow("decoding") << 4 << QStringLiteral("数据解析失败：响应非 JSON 数组");
        QTest::newRow("not authenticated") << 5 << QStringLiteral("登录已失效，请重新登录");
        QTest::newRow("invalid response") << 6 << QStringLiteral("服务器返回异常");
        // clang-format on
    }

    void errorDescriptions()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        const APIError errors[] = {
            APIError::transport(QStringLiteral("Connection refused")),
            APIError::http(404, QStringLiteral("卡密不存在")),
            APIError::http(500, QString()),
            APIError::server(QStringLiteral("无法获取 CSRF 令牌")),
            APIError::decoding(QStringLiteral("响应非 JSON 数组")),
            APIError::notAuthenticated(),
            APIError::invalidResponse(),
        };
        QCOMPARE(errors[which].errorDescription(), text);
        // The same error wrapped in an exception_ptr must give the same text, so callers that only
        // hold a caught exception lose nothing.
        QCOMPARE(describeError(std::make_exception_ptr(errors[which])), text);
    }

    void extractMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("msg") << QByteArray(R"({"msg":"卡密已过期"})") << QStringLiteral("卡密已过期");
        // An empty text counts as missing, so the search goes on to the next key.
        QTest::newRow("empty msg, then error") << QByteArray(R"({"msg":"","error":"bad"})") << QStringLiteral("bad");
        // Message stands first in the body yet error wins: priority comes from the fixed key
        // order, not from the position in the JSON.
        QTest::newRow("key order msg error detail message")
            << QByteArray(R"({"message":"m","detail":"d","error":"e"})") << QStringLiteral("e");
        QTest::newRow("detail before message") << QByteArray(R"({"message":"m","detail":"d"})") << QStringLiteral("d");
        QTest::newRow("nested data msg") << QByteArray(R"({"code":1,"data":{"msg":"x"}})") << QStringLiteral("x");
        // The nested data object is consulted only after the top-level keys, even when it holds
        // the higher-ranking msg.
        QTest::newRow("top-level before nested") << QByteArray(R"({"data":{"msg":"x"},"message":"top"})") << QStringLiteral("top");
        QTest::newRow("number passed over") << QByteArray(R"({"msg":5})") << QString();
        // Null, true and an object are each skipped without ending the search, which then reaches
        // message.
        QTest::newRow("non-texts passed over") << QByteArray(R"({"msg":null,"error":true,"detail":{"a":1},"message":"ok"})")
                                               << QStringLiteral("ok");
        QTest::newRow("object without message") << QByteArray(R"({"code":0})") << QString();
        QTest::newRow("empty body") << QByteArray() << QString();
        // For an HTML page the result is the text inside the alert element, without its tags.
        QTest::newRow("page with alert") << QByteArray("<html><div class=\"alert alert-danger\">用户名或密码错误</div></html>")
                                         << QStringLiteral("用户名或密码错误");
        QTest::newRow("plain text") << QByteArray("Bad Gateway") << QStringLiteral("Bad Gateway");
        QTest::newRow("JSON list is read as text") << QByteArray("[1,2]") << QStringLiteral("[1,2]");
        // The opening brace decides this case: a body that starts like an object but fails to
        // parse is not shown raw, unlike the list above.
        QTest::newRow("broken JSON object is data, not a message") << QByteArray("{\"msg\": ") << QString();
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\xfd") << QString();
        // clang-format on
    }

    void extractMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(APIError::extractMessage(body), message);
    }

    void messageOfAFailedReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        const QByteArray body = R"({"msg":"找不到"})";
        // clang-format off
        QTest::newRow("404 under /admin/") << 404 << "/admin/x" << QStringLiteral("接口不存在：/admin/x\n服务端可能还没更新到最新版本");
        QTest::newRow("404 elsewhere") << 404 << "/api/x" << QStringLiteral("找不到");
        // The special text needs the prefix with its trailing slash, so this path falls back to
        // the body's msg.
        QTest::newRow("404 on /admin itself") << 404 << "/admin" << QStringLiteral("找不到");
        // The prefix alone is not enough either; the status must be 404 too.
        QTest::newRow("500 under /admin/") << 500 << "/admin/x" << QStringLiteral("找不到");
        // clang-format on
    }

    void messageOfAFailedReply()
    {
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QCOMPARE(APIClient::message(status, path, R"({"msg":"找不到"})"), message);
    }

    void looksLikeJSON_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("json");
        // clang-format off
        QTest::newRow("object") << QByteArray("{}") << true;
        QTest::newRow("list") << QByteArray("[1]") << true;
        QTest::newRow("blanks and line breaks first") << QByteArray(" \r\n\t {\"a\":1}") << true;
        // Only the first character after blanks is judged and nothing is parsed, so true is no
        // promise that parsing will succeed.
        QTest::newRow("broken but starts like JSON") << QByteArray("{oops") << true;
        QTest::newRow("page") << QByteArray("<html>") << false;
        QTest::newRow("bare true") << QByteArray("true") << false;
        QTest::newRow("bare number") << QByteArray("3") << false;
        QTest::newRow("bare string") << QByteArray("\"x\"") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only blanks") << QByteArray("  \n") << false;
        // The opening brace would pass, but one byte that is invalid in UTF-8 rejects the whole
        // body.
        QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"\xff\"}") << false;
        // clang-format on
    }

    void looksLikeJSON()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, json);
        QCOMPARE(APIClient::looksLikeJSON(body), json);
    }

    void jsonEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        // clang-format off
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("\"abc\"");
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
        QTest::newRow("quote, backslash, line break") << QStringLiteral("a\"b\\c\nd") << QStringLiteral("\"a\\\"b\\\\c\\nd\"");
        QTest::newRow("tab and control") << QStringLiteral("a\tb") + QChar(1) << QStringLiteral("\"a\\tb\\u0001\"");
        QTest::newRow("Chinese stays") << QStringLiteral("密码") << QStringLiteral("\"密码\"");
        // clang-format on
    }

    void jsonEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        // The result already carries its surrounding quotes, which is why the payload below adds
        // none.
        const QString escaped = APIClient::jsonEscape(text);
        QCOMPARE(escaped, literal);
        // It stands as a JSON value inside a payload and reads back as the text.
        const QJsonDocument doc = QJsonDocument::fromJson(("{\"p\":" + escaped + "}").toUtf8());
        QCOMPARE(doc.object().value(QLatin1String("p")).toString(), text);
    }

    void formEncode_data()
    {
        QTest::addColumn<APIClient::Fields>("fields");
        QTest::addColumn<QByteArray>("body");
        // clang-format off
        QTest::newRow("blank and Chinese with ampersand")
            << APIClient::Fields{{QStringLiteral("a"), QStringLiteral("x y")}, {QStringLiteral("b"), QStringLiteral("中文&")}}
            << QByteArray("a=x%20y&b=中文%26");
        QTest::newRow("empty map") << APIClient::Fields{} << QByteArray();
        QTest::newRow("unreserved punctuation kept") << APIClient::Fields{{QStringLiteral("k"), QStringLiteral("a-b.c_d~e")}}
                                                     << QByteArray("k=a-b.c_d~e");
        // A plus must become %2B because form decoders read a bare plus as a blank; blanks
        // themselves are written as %20.
        QTest::newRow("delimiters encoded") << APIClient::Fields{{QStringLiteral("k"), QStringLiteral("+=/?#%")}}
                                            << QByteArray("k=%2B%3D%2F%3F%23%25");
        // An empty value still keeps its equals sign.
        QTest::newRow("key encoded too") << APIClient::Fields{{QStringLiteral("a b"), QString()}} << QByteArray("a%20b=");
        QTest::newRow("line break") << APIClient::Fields{{QStringLiteral("k"), QStringLiteral("1\r\n2")}} << QByteArray("k=1%0D%0A2");
        QTest::newRow("letters, marks and numbers of any script")
            << APIClient::Fields{{QStringLiteral("k"), QStringLiteral("Ωé٣ก่")}} << QStringLiteral("k=Ωé٣ก่").toUtf8();
        // Three characters give 3 + 3 + 4 UTF-8 bytes, hence ten percent groups.
        QTest::newRow("symbols encoded per UTF-8 byte")
            << APIClient::Fields{{QStringLiteral("k"), QStringLiteral("，€😀")}}
            << QByteArray("k=%EF%BC%8C%E2%82%AC%F0%9F%98%80");
        // Half a surrogate pair has no UTF-8 form, so the replacement character's bytes EF BF BD
        // are sent and the x after it survives.
        QTest::newRow("lone surrogate becomes U+FFFD")
            << APIClient::Fields{{QStringLiteral("k"), QString(QChar(0xD800)) + u'x'}} << QByteArray("k=%EF%BF%BDx");
        // clang-format on
    }

    void formEncode()
    {
        QFETCH(APIClient::Fields, fields);
        QFETCH(QByteArray, body);
        QCOMPARE(APIClient::formEncode(fields), body);
    }

    void storedCookieList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("with and without expiry")
            << QByteArray(R"([{"name":"sid","value":"abc","expires":2000000000.5},{"name":"p","value":""}])") << true << 2;
        // A null expiry is accepted like a missing one, and unknown keys are ignored.
        QTest::newRow("null expiry and extra keys") << QByteArray(R"([{"name":"a","value":"b","expires":null,"domain":"x"}])") << true << 1;
        // An empty list is a valid result with no cookies, distinct from the failure reported as
        // an empty optional.
        QTest::newRow("empty list") << QByteArray("[]") << true << 0;
        // One bad entry discards the good one before it; no partial list is returned.
        QTest::newRow("one without value fails all") << QByteArray(R"([{"name":"a","value":"b"},{"name":"c"}])") << false << 0;
        QTest::newRow("value not a text") << QByteArray(R"([{"name":"a","value":1}])") << false << 0;
        QTest::newRow("expiry not a number") << QByteArray(R"([{"name":"a","value":"b","expires":"soon"}])") << false << 0;
        QTest::newRow("not a list") << QByteArray(R"({"name":"a","value":"b"})") << false << 0;
        QTest::newRow("not JSON") << QByteArray("cookie") << false << 0;
        // clang-format on
    }

    void storedCookieList()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(int, count);
        const auto list = CookieSnapshot::decodeList(json);
        QCOMPARE(list.has_value(), valid);
        // The count is compared only for a decoded list, so the 0 in failing rows is just a
        // filler.
        if (list) {
            QCOMPARE(list->size(), count);
            // Encoding and decoding again must restore an equal list, including which cookies have
            // no expiry.
            QCOMPARE(CookieSnapshot::decodeList(CookieSnapshot::encodeList(*list)), list);
        }
    }

    void storedCookieListWritesExpiryOnlyWhenThere()
    {
        const QByteArray json = CookieSnapshot::encodeList(
            {{QStringLiteral("sid"), QStringLiteral("abc"), 1700000000.25},
             {QStringLiteral("p"), QStringLiteral("q"), std::nullopt}});
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        QCOMPARE(array.size(), 2);
        // QCOMPARE on doubles allows a relative difference of about 1e-12, here some 0.0017, so
        // losing the fraction .25 would still fail.
        QCOMPARE(array.at(0).toObject().value(QLatin1String("expires")).toDouble(), 1700000000.25);
        // Checking for the key itself matters: a null written for the missing expiry would decode
        // the same way and slip past a round trip.
        QVERIFY(!array.at(1).toObject().contains(QLatin1String("expires")));
        QCOMPARE(array.at(1).toObject().value(QLatin1String("name")).toString(), QStringLiteral("p"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAPIClientHelpers)
#include "tst_apiclient_helpers.moc"
