#include "sensors/SensorExternBase.h"

SensorExternBase::SensorExternBase() = default;

SensorExternBase::~SensorExternBase() = default;
