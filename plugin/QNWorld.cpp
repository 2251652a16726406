/*
 * Empty defaults: World leaves its coordinates unchanged and assignment copies nothing.
 */
#include "qnworld/plugin/QNWorld.h"

void QNWorld::Init(const char*, const char*) {}

void QNWorld::World(std::int32_t, std::int32_t, double&, double&, double&) {}

QNWorld& QNWorld::operator=(const QNWorld&) { return *this; }
