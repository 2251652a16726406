#include "plugin/DynamicWorld.h"

bool DynamicWorld::ReadSensors(const QNWideString& fileName, QNSLinebyline*, std::int32_t) {
    sensorsRead = fileName.empty();
    return sensorsRead;
}

void DynamicWorld::sensorData(QNSLinebyline*, double&, double&, double&) {}

void DynamicWorld::sensorRGB(QNSLinebyline*, QNrgb&) {}
