// The service host: resource figures and table sizes, and the global device blacklist.

#include "AdminOpsRoutes.h"
#include "Backend.h"

#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <cmath>
#include <sys/statvfs.h>

namespace devbackend {

namespace {

// Reports the load of the host and keeps the global device blacklist. The monitor handler reads
// the Linux /proc files and statvfs anew on each request, and a source that cannot be read leaves
// zeros instead of failing the request. The blacklist handlers work on the list in the store, and
// blacklistAdd refuses a fingerprint that differs from a stored one only in case. Listing and
// adding share blacklistJson, so an entry has the same shape in both replies.
double round1(double v) { return std::round(v * 10.0) / 10.0; }

// Seconds are dropped, not rounded: 93784 gives 1 day, 2 hours and 3 minutes, and 59 gives 0
// minutes. Leading zero units are left out, but once days are shown the hours appear even at 0.
QString uptimeText(qint64 secs)
{
    const qint64 days = secs / 86400;
    const qint64 hours = secs % 86400 / 3600;
    const qint64 minutes = secs % 3600 / 60;
    if (days > 0)
        return QStringLiteral("%1天%2小时%3分钟").arg(days).arg(hours).arg(minutes);
    if (hours > 0)
        return QStringLiteral("%1小时%2分钟").arg(hours).arg(minutes);
    return QStringLiteral("%1分钟").arg(minutes);
}

HttpResponse monitor(Ctx &c)
{
    const Store &s = c.store;
    double cpu = 0;
    QFile load(QStringLiteral("/proc/loadavg"));
    // This is the one-minute load average per hardware thread, not measured processor time: a load
    // of 1.5 on 4 threads gives 37.5. More waiting work than threads would exceed 100, so the
    // value is capped.
    if (load.open(QIODevice::ReadOnly))
        cpu = qMin(100.0, load.readAll().split(' ').value(0).toDouble() * 100.0 / qMax(1, QThread::idealThreadCount()));
    qint64 totalKb = 0;
    qint64 availKb = 0;
    QFile mem(QStringLiteral("/proc/meminfo"));
    if (mem.open(QIODevice::ReadOnly)) {
        // Files in /proc report a size of 0, so the content is taken with readAll and split
        // instead of being read until atEnd.
        for (const QByteArray &line : mem.readAll().split('\n')) {
            // simplified reduces the padding after the label to one space; without it, part 1
            // would be empty instead of the number in kB.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.value(0) == "MemTotal:")
                totalKb = parts.value(1).toLongLong();
            else if (parts.value(0) == "MemAvailable:")
                availKb = parts.value(1).toLongLong();
        }
    }
    double diskTotal = 0;
    double diskUsed = 0;
    // The struct keyword is needed because a function has the same name.
    struct statvfs fs {};
    if (statvfs("/", &fs) == 0) {
        // Block counts are in units of f_frsize, and the division turns bytes into units of 2^30.
        // The factors become double first, so the product cannot overflow an integer.
        diskTotal = double(fs.f_blocks) * double(fs.f_frsize) / 1073741824.0;
        // f_bavail leaves out the blocks reserved for root, so those count as used.
        diskUsed = diskTotal - double(fs.f_bavail) * double(fs.f_frsize) / 1073741824.0;
    }
    const qint64 usedMb = (totalKb - availKb) / 1024;
    const qint64 totalMb = totalKb / 1024;
    // The percentages test for a zero total, which is what a failed read leaves, and give 0
    // instead of dividing by it.
    return HttpResponse::json(
        200,
        QJsonObject{
            {QStringLiteral("uptime_str"), uptimeText(s.startedAt.secsTo(QDateTime::currentDateTimeUtc()))},
            {QStringLiteral("cpu_percent"), round1(cpu)},
            {QStringLiteral("ram_percent"), totalMb > 0 ? round1(100.0 * double(usedMb) / double(totalMb)) : 0.0},
            {QStringLiteral("ram_used_mb"), usedMb},
            {QStringLiteral("ram_total_mb"), totalMb},
            {QStringLiteral("disk_percent"), diskTotal > 0 ? round1(100.0 * diskUsed / diskTotal) : 0.0},
            {QStringLiteral("disk_used_gb"), round1(diskUsed)},
            {QStringLiteral("disk_total_gb"), round1(diskTotal)},
            // The service's table names: singular, after its records (an instance is "software", a tenant a "user").
            {QStringLiteral("db_stats"),
             QJsonObject{{QStringLiteral("announcement"), qint64(s.announcements.size())},
                         {QStringLiteral("billing_order"), qint64(s.orders.size())},
                         {QStringLiteral("card"), qint64(s.cards().size())},
                         {QStringLiteral("device_blacklist"), qint64(s.deviceBlacklist.size())},
                         {QStringLiteral("redemption_code"), qint64(s.redemptionCodes.size())},
                         {QStringLiteral("security_incident"), qint64(s.incidents.size())},
                         {QStringLiteral("session"), qint64(s.sessions.size())},
                         {QStringLiteral("software"), qint64(s.instances.size())},
                         {QStringLiteral("user"), qint64(s.accounts.size())},
                         {QStringLiteral("verification_log"), qint64(s.verifyLogs.size())}}},
        });
}

QJsonObject blacklistJson(const BlacklistEntry &e)
{
    return QJsonObject{{QStringLiteral("id"), e.id},
                       {QStringLiteral("device_fp"), e.deviceFp},
                       {QStringLiteral("reason"), e.reason},
                       {QStringLiteral("created_at"), formatDate(e.createdAt)},
                       {QStringLiteral("created_by"), e.createdBy}};
}

HttpResponse blacklistAdd(Ctx &c)
{
    // Trimmed before the checks, so a fingerprint of spaces alone is refused as empty and outer
    // spaces cannot hide a duplicate.
    const QString fp = jsonString(c.json, QStringLiteral("device_fp"), QStringLiteral("device_fp")).trimmed();
    const QString reason = jsonString(c.json, QStringLiteral("reason"), QStringLiteral("reason"));
    if (fp.isEmpty())
        throw RequestError{400, QStringLiteral("设备指纹不能为空")};
    if (fp.size() > 128)
        throw RequestError{400, QStringLiteral("设备指纹不能超过 128 位")};
    if (reason.size() > 200)
        throw RequestError{400, QStringLiteral("原因不能超过 200 字")};
    // The comparison ignores case, but the entry keeps the case it was sent with. With "AB12"
    // stored, "ab12" gets a 409.
    for (const BlacklistEntry &e : c.store.deviceBlacklist) {
        if (e.deviceFp.compare(fp, Qt::CaseInsensitive) == 0)
            throw RequestError{409, QStringLiteral("该设备指纹已在黑名单中")};
    }
    BlacklistEntry e;
    // The id is taken after all checks, so a refused request uses up no number.
    e.id = c.store.nextBlacklistId++;
    e.deviceFp = fp;
    e.reason = reason;
    e.createdAt = QDateTime::currentDateTimeUtc();
    e.createdBy = c.user->username;
    // New entries go to the front, and the list route keeps the stored order, so they are shown
    // first.
    c.store.deviceBlacklist.prepend(e);
    return HttpResponse::ok(QStringLiteral("已加入全局设备黑名单"), {{QStringLiteral("data"), blacklistJson(e)}});
}

HttpResponse blacklistRemove(Ctx &c)
{
    const qint64 id = c.id();
    // removeIf returns the number removed, so one call both deletes and tells whether the id
    // existed.
    if (c.store.deviceBlacklist.removeIf([id](const BlacklistEntry &e) { return e.id == id; }) == 0)
        throw RequestError{404, QStringLiteral("黑名单记录不存在")};
    return HttpResponse::ok(QStringLiteral("已解除封禁"));
}

} // namespace

// The handlers rely on Access::Superadmin set here; blacklistAdd also reads c.user for the
// created_by name.
void registerAdminOpsSystemRoutes(Backend &b)
{
    const auto J = ErrorStyle::Json;
    const auto T = ErrorStyle::Text;
    const auto A = Access::Superadmin;
    b.route("GET", QStringLiteral("/api/desktop/monitor"), A, BodyKind::None, J, monitor);
    b.route("GET", QStringLiteral("/api/desktop/device-blacklist"), A, BodyKind::None, J, [](Ctx &c) {
        QJsonArray list;
        for (const BlacklistEntry &e : c.store.deviceBlacklist)
            list.append(blacklistJson(e));
        return HttpResponse::json(200, list);
    });
    b.route("POST", QStringLiteral("/api/desktop/device-blacklist"), A, BodyKind::Json, J, blacklistAdd);
    b.route("DELETE", QStringLiteral("/api/desktop/device-blacklist/{id}"), A, BodyKind::None, T, blacklistRemove);
}

} // namespace devbackend
