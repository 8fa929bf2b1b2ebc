#pragma once
// The route families of the back end, each in its own file.

namespace devbackend {

class Backend;

void registerAuthRoutes(Backend &b);         // sign-in, sign-out, public key, CSRF pages, update check
void registerCardRoutes(Backend &b);         // card list, counts, commands, batches, import
void registerInstanceRoutes(Backend &b);     // instance list, maintenance, create, edit, delete
void registerAnnouncementRoutes(Backend &b); // announcement list and writes
void registerDashboardRoutes(Backend &b);    // dashboard figures and the profile
void registerAdminOpsRoutes(Backend &b);     // the operations center under /api/desktop/
void registerSecurityRoutes(Backend &b);     // the ban center
void registerBillingRoutes(Backend &b);      // subscription, plans, orders, redemption, mock payment
void registerTestHooks(Backend &b);          // /__test/... (only with --test-hooks)

} // namespace devbackend
