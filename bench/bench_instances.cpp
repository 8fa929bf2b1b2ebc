// What the instance tab pays per keystroke of its search and per card drawn: filtering the loaded list and
// masking a key. Run: build/dev/bench/bench_instances
#include "InstanceListModel.h"

#include <benchmark/benchmark.h>

namespace {

QList<Instance> instances(int count)
{
    QList<Instance> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Instance inst;
        inst.id = i + 1;
        inst.name = QStringLiteral("演示实例 Tool %1").arg(i);
        inst.instanceID = QStringLiteral("%1").arg(qulonglong(i) * 2654435761ULL, 16, 16, QLatin1Char('0'));
        inst.secretKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        list.append(inst);
    }
    return list;
}

void BM_SearchInstances(benchmark::State &state)
{
    const QList<Instance> list = instances(int(state.range(0)));
    const QString query = QStringLiteral(" TOOL 99 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(InstanceListModel::matching(list, query));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchInstances)->Arg(50)->Arg(1000);

void BM_MaskKey(benchmark::State &state)
{
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    for (auto _ : state)
        benchmark::DoNotOptimize(InstanceListModel::maskedKey(key));
}
BENCHMARK(BM_MaskKey);

} // namespace

BENCHMARK_MAIN();
