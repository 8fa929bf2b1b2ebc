// The operations center under /api/desktop/: sub-accounts and verification logs for every main account;
// orders, tenants, redemption codes, the system monitor and the device blacklist for the super-administrator.
// Each section's routes live in their own file.

#include "AdminOpsRoutes.h"
#include "Backend.h"
#include "Routes.h"

namespace devbackend {

QString yuan(qint64 fen) { return QString::asprintf("%.2f", double(fen) / 100.0); }

QString queryChoice(const Ctx &c, const QString &key, const QStringList &allowed)
{
    QString v = c.query.value(key);
    if (!allowed.contains(v))
        throw RequestError{400, QStringLiteral("%1 的取值无效").arg(key)};
    return v;
}

QDateTime localStart(const QDate &date) { return QDateTime(date, QTime(0, 0)).toUTC(); }

void registerAdminOpsRoutes(Backend &b)
{
    registerAdminOpsAccountRoutes(b);
    registerAdminOpsLogRoutes(b);
    registerAdminOpsOrderRoutes(b);
    registerAdminOpsTenantRoutes(b);
    registerAdminOpsRedemptionRoutes(b);
    registerAdminOpsSystemRoutes(b);
}

} // namespace devbackend
