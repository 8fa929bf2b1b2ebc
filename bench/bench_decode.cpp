// What the card tab pays for a reply: parsing the whole card export and decoding every card, plus the
// client's per-request helpers. Run: build/dev/bench/bench_decode
#include "APIClient.h"
#include "CardModels.h"
#include "HTMLScraper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

QByteArray cardExport(int count)
{
    static const char *statuses[] = {"unused", "used", "expired", "banned"};
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), i + 1);
        o.insert(QStringLiteral("key"), QStringLiteral("VT-%1-ABCD-EFGH").arg(i, 8, 10, QLatin1Char('0')));
        o.insert(QStringLiteral("status"), QString::fromLatin1(statuses[i % 4]));
        o.insert(QStringLiteral("duration_unit"), QStringLiteral("day"));
        o.insert(QStringLiteral("duration_value"), QString::number(30)); // numbers as text happen
        o.insert(QStringLiteral("unbind_count"), i % 3);
        o.insert(QStringLiteral("hwid"), i % 2 ? QStringLiteral("none") : QStringLiteral("HW-%1").arg(i));
        o.insert(QStringLiteral("expire_date"), QStringLiteral("2027-01-01T08:00:00.123456"));
        o.insert(QStringLiteral("first_ip"), QStringLiteral("203.0.113.7"));
        o.insert(QStringLiteral("software"), QStringLiteral("演示软件"));
        o.insert(QStringLiteral("remarks"), QJsonValue::Null);
        list.append(o);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void BM_DecodeCardExport(benchmark::State &state)
{
    const QByteArray body = cardExport(int(state.range(0)));
    for (auto _ : state) {
        const QJsonArray array = QJsonDocument::fromJson(body).array();
        QList<Card> cards;
        cards.reserve(array.size());
        for (const QJsonValue &v : array)
            cards.append(Card::fromJson(v));
        benchmark::DoNotOptimize(cards);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_DecodeCardExport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FormEncode(benchmark::State &state)
{
    APIClient::Fields fields;
    for (int i = 0; i < 12; ++i)
        fields.insert(QStringLiteral("field_%1").arg(i), QStringLiteral("值 %1 & more=text/with?chars").arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(APIClient::formEncode(fields));
}
BENCHMARK(BM_FormEncode);

void BM_PlainMessageOfPage(benchmark::State &state)
{
    QString page = QStringLiteral("<html><head><style>body{color:red}</style><script>var a=1;</script></head><body>");
    for (int i = 0; i < 200; ++i)
        page += QStringLiteral("<p class=\"row\">第 %1 行 &amp; 内容</p>").arg(i);
    page += QStringLiteral("</body></html>");
    for (auto _ : state)
        benchmark::DoNotOptimize(HTMLScraper::plainMessage(page));
}
BENCHMARK(BM_PlainMessageOfPage);

} // namespace

BENCHMARK_MAIN();
