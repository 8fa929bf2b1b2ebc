#pragma once
// The operations center's route families, one file each, and what they share.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace devbackend {

class Backend;
struct Ctx;

void registerAdminOpsAccountRoutes(Backend &b);    // sub-accounts, their instances, the e-mail code
void registerAdminOpsLogRoutes(Backend &b);        // verification logs
void registerAdminOpsOrderRoutes(Backend &b);      // subscription orders and their commands
void registerAdminOpsTenantRoutes(Backend &b);     // tenants
void registerAdminOpsRedemptionRoutes(Backend &b); // redemption codes
void registerAdminOpsSystemRoutes(Backend &b);     // monitor and device blacklist

// "12.30" from fen.
[[nodiscard]] QString yuan(qint64 fen);
// A query value that must be one of the allowed words ("" when absent); RequestError(400) otherwise.
[[nodiscard]] QString queryChoice(const Ctx &c, const QString &key, const QStringList &allowed);
// The UTC instant of local midnight at the start of the date.
[[nodiscard]] QDateTime localStart(const QDate &date);

} // namespace devbackend
