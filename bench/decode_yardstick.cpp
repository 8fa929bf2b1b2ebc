// The yardstick for the card export's reader, as a practised simdjson user writes it: On-Demand, each field of a
// card looked up by key (in the order the export writes them, so each lookup is one step) straight into the Card's
// QStrings, one parser kept between calls, the vector reserved, one thread.
//
// On-Demand's walk is compiled for one kernel, the best the compiler may assume. This file is built once as it
// stands (baseline x86-64: the generic kernel) into the benchmark itself, and once per wider kernel into a
// library of its own, with hidden symbols: the Qt and standard inline functions those copies emit are bound
// inside their library and never chosen by the linker for the benchmark's baseline code. The benchmark loads
// the widest library this machine runs.
#include "CardModels.h"

#include <simdjson.h>

#include <vector>

#ifdef YARDSTICK_LIBRARY
#define YARDSTICK_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define YARDSTICK_EXPORT extern "C"
#endif

namespace {

namespace od = simdjson::ondemand;

#define YARDSTICK_NAME(kernel) YARDSTICK_NAME2(kernel)
#define YARDSTICK_NAME2(kernel) #kernel
/// builtin_implementation() names the library's own build; the walk here is this file's.
constexpr const char *kWalk = YARDSTICK_NAME(SIMDJSON_BUILTIN_IMPLEMENTATION);

QString textOf(od::object &card, std::string_view name)
{
    std::string_view text;
    if (card[name].get_string().get(text) != simdjson::SUCCESS) // missing or null
        return {};
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

qint64 integerOf(od::object &card, std::string_view name)
{
    int64_t value = 0;
    if (card[name].get_int64().get(value) != simdjson::SUCCESS)
        return 0;
    return value;
}

} // namespace

/// Decodes the padded export into `out` (reserved by the caller); gives false on an error. `kernel` names the
/// kernel of the walk (compiled in) and of the indexing pass (chosen at run time by the library).
YARDSTICK_EXPORT bool YARDSTICK_ENTRY(const char *data, size_t size, size_t capacity, std::vector<Card> *out,
                                      const char **walk, const char **index)
{
    static od::parser parser; // one parser, kept: its buffers are made once
    *walk = kWalk;
    *index = simdjson::get_active_implementation()->name().data();
    od::document doc;
    if (parser.iterate(data, size, capacity).get(doc))
        return false;
    od::array cards;
    if (doc.get_array().get(cards))
        return false;
    for (auto element : cards) {
        od::object o;
        if (element.get_object().get(o))
            return false;
        Card &c = out->emplace_back();
        c.id = integerOf(o, "id");
        c.key = textOf(o, "key");
        c.status = textOf(o, "status");
        c.durationUnit = textOf(o, "duration_unit");
        c.durationValue = integerOf(o, "duration_value");
        c.unbindCount = integerOf(o, "unbind_count");
        c.hwid = textOf(o, "hwid");
        c.expireDate = textOf(o, "expire_date");
        c.firstIP = textOf(o, "first_ip");
        c.softwareName = textOf(o, "software");
        c.lastSeenAt = textOf(o, "last_seen_at");
        c.remarks = textOf(o, "remarks");
        c.bannedAt = textOf(o, "banned_at");
    }
    return true;
}
