#pragma once

// Every record, enumeration and payload of the back end, for callers that use many of them.
#include "AnnouncementModels.h"
#include "BillingModels.h"
#include "CardModels.h"
#include "DashboardModels.h"
#include "InstanceModels.h"
#include "Lenient.h"
#include "Payloads.h"
