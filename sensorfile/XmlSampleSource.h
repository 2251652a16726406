#pragma once
#include <cstdint>

#include "sensorfile/SampleFields.h"
#include "sensorfile/XmlValues.h"

class TiXmlElement;

// A sample element of the XML parser's tree as the source of the sample
// rules (SampleFields.h): a field is the first child element of its name,
// its number the "value" attribute read by the attribute rules.
namespace qnworld::sensorfile {

struct XmlSampleSource {
    // eColonOnly knows the colon spelling alone, as the combined sample's
    // readXml always has.
    enum class Spellings { eBoth, eColonOnly };

    const TiXmlElement* sample;
    Spellings spellings = Spellings::eBoth;

    const TiXmlElement* field(const FieldName& name) const {
        return spellings == Spellings::eBoth
                   ? qnworld::xmlvalue::child(sample, name.underscore, name.colon)
                   : qnworld::xmlvalue::child(sample, name.colon);
    }
    void read(const TiXmlElement* field, double& target) const {
        qnworld::xmlvalue::queryDouble(field, kValueAttribute, target);
    }
    void read(const TiXmlElement* field, std::int32_t& target) const {
        qnworld::xmlvalue::queryInt(field, kValueAttribute, target);
    }
};

}  // namespace qnworld::sensorfile
