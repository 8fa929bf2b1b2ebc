#pragma once
// Demo data for every screen, made from a fixed seed so that every start looks the same.

#include "Options.h"
#include "Store.h"

namespace devbackend {

void seedDemoData(Store &store, const Options &options);

} // namespace devbackend
