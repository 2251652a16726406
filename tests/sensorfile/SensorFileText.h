#pragma once
#include <string>
#include <vector>

// Sensor position file texts for tests, built piece by piece.
namespace sensortest {

// The sensors' XML: one <sensor> element.
std::string sensorXml(const std::string& id, const std::string& unit = "",
                      const std::string& useText = "1", const std::string& sync = "time");
// A data group of samples, each given as its inner XML.
std::string groupXml(const std::string& id, const std::vector<std::string>& samples);
// <qn><sensors>sensors</sensors><datas>datas</datas></qn>
std::string fileXml(const std::string& sensors, const std::string& datas);
// Angle, position and flag sample bodies.
std::string angleSample(double time, double angle);
std::string positionSample(double time, double x, double y, double z);
std::string flagSample(double time, int flag);

}  // namespace sensortest
