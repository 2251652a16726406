/*
 * Turns the bytes of a sensor position file into a Content, on one of two paths. The fast path
 * checks the encoding, then walks the structure while Skeleton reads the data groups straight from
 * the bytes and leaves a marker in place of each; TinyXML parses just that skeleton, and takeRun
 * puts the samples back by marker. When a group is not plain or a marker does not fit, parse
 * starts over with the whole document. Both paths end in readDocument, which is handed the
 * function for the data groups and reads the rest alike.
 */
#include "sensorfile/ParseSensorFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sensorfile/MappedFile.h"
#include "sensorfile/PlainSamples.h"
#include "sensorfile/ReaderLimits.h"
#include "sensorfile/SampleFields.h"
#include "sensorfile/SensorUnitNames.h"
#include "sensorfile/XmlPrescan.h"
#include "sensorfile/XmlSampleSource.h"
#include "sensorfile/XmlValues.h"

namespace qnworld::sensorfile {
namespace {

// Read through the fast path the file may be of any size its samples
// allow; read as a whole document (which holds the bytes and some 240 bytes
// a node) it may not be larger than kMaxDocumentBytes.
using limits::kMaxDocumentBytes;
using limits::kMaxGroupSamples;
using limits::kMaxMappedBytes;
using limits::kMaxSamplesHeld;

// The document's first child element named "qn", else its first child node
// when that is an element; null when there is neither.
const TiXmlElement* findRoot(const TiXmlDocument& document) {
    if (const TiXmlElement* qn = document.FirstChildElement("qn")) {
        return qn;
    }
    // ToElement gives null for a declaration or a comment, so a root of another name counts only
    // when nothing stands before it: after an XML declaration, a root that is not "qn" is not
    // found.
    const TiXmlNode* first = document.FirstChild();
    return first != nullptr ? first->ToElement() : nullptr;
}

// Element names may be spelled with '_' or ':'. An element that is missing leaves its fields as
// Declaration sets them up; hasResolution and hasSync tell that apart from a value that was given.
Declaration readDeclaration(const TiXmlElement* element) {
    Declaration d;
    d.id = qnworld::xmlvalue::text(qnworld::xmlvalue::child(element, "sensor_id", "sensor:id"));
    d.kind = sensorKind(d.id);
    if (const TiXmlElement* resolution =
            qnworld::xmlvalue::child(element, "sensor_resolution", "sensor:resolution")) {
        d.hasResolution = true;
        d.resolution = qnworld::xmlvalue::text(resolution);
        const char* unit = resolution->Attribute("unit");
        d.hasUnit = unit != nullptr;
        d.unitText = unit != nullptr ? unit : "";
        d.unit = sensorUnitCode(unit);
    }
    if (const TiXmlElement* use = qnworld::xmlvalue::child(element, "sensor_use", "sensor:use")) {
        d.use = qnworld::xmlvalue::textToInt(qnworld::xmlvalue::text(use)) != 0;
    }
    if (const TiXmlElement* sync =
            qnworld::xmlvalue::child(element, "sensor_sync", "sensor:sync")) {
        d.hasSync = true;
        d.syncName = qnworld::xmlvalue::text(sync);
        qnworld::xmlvalue::queryInt(sync, "h", d.syncHours);
        qnworld::xmlvalue::queryInt(sync, "m", d.syncMinutes);
        qnworld::xmlvalue::queryDouble(sync, "s", d.syncSeconds);
    }
    return d;
}

// The sample element `element` of a group of `Kind`, read by its row.
template <SensorKind Kind>
SampleOf<Kind> readSampleElement(const TiXmlElement* element) {
    SampleOf<Kind> sample;
    readSample<Kind>(XmlSampleSource{element}, sample);
    return sample;
}

// `found` is set even for a group without elements. The children are counted first so that the
// list gets its full size in one allocation.
template <class Sample, class Read>
void readGroup(const TiXmlElement* group, Group<Sample>& into, Read read) {
    if (group == nullptr) {
        return;
    }
    into.found = true;
    std::size_t n = 0;
    for (const TiXmlElement* e = group->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        ++n;
    }
    into.samples.reserve(n);
    for (const TiXmlElement* e = group->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        into.samples.push_back(read(e));
    }
}

// The last data group of each known id among the children of `datas`.
struct LastGroups {
    const TiXmlElement* angle = nullptr;
    const TiXmlElement* position = nullptr;
    const TiXmlElement* flag = nullptr;
    const TiXmlElement* roll = nullptr;
    const TiXmlElement* pitch = nullptr;

    // Later groups overwrite earlier ones: of two groups whose id gives eAngle, the second is
    // kept. Groups without an id or with an unknown one are passed over.
    explicit LastGroups(const TiXmlElement* datas) {
        if (datas == nullptr) return;
        for (const TiXmlElement* group = datas->FirstChildElement(); group != nullptr;
             group = group->NextSiblingElement()) {
            const char* id = group->Attribute("id");
            if (id == nullptr) continue;
            switch (sensorKind(id, std::strlen(id))) {
                case SensorKind::eAngle:
                    angle = group;
                    break;
                case SensorKind::ePosition:
                    position = group;
                    break;
                case SensorKind::eFlag:
                    flag = group;
                    break;
                case SensorKind::eRoll:
                    roll = group;
                    break;
                case SensorKind::ePitch:
                    pitch = group;
                    break;
                case SensorKind::eUnknown:
                    break;
            }
        }
    }
};

void readGroups(const TiXmlElement* datas, Content& content) {
    const LastGroups last(datas);
    readGroup(last.angle, content.angles, readSampleElement<SensorKind::eAngle>);
    readGroup(last.position, content.positions, readSampleElement<SensorKind::ePosition>);
    readGroup(last.flag, content.flags, readSampleElement<SensorKind::eFlag>);
    readGroup(last.roll, content.rolls, readSampleElement<SensorKind::eRoll>);
    readGroup(last.pitch, content.pitches, readSampleElement<SensorKind::ePitch>);
}

// The "interpolation" element's text, exactly "linear" or "nearest"; any
// other text and no element keep the nearest rule.
Interpolation readInterpolation(const TiXmlElement* element) {
    if (element == nullptr) return Interpolation::eNearest;
    return std::strcmp(qnworld::xmlvalue::text(element), "linear") == 0 ? Interpolation::eLinear
                                                                        : Interpolation::eNearest;
}

// The PPS element's integer switch: its value when present, else `absent`.
bool ppsSwitch(const TiXmlElement* pps, const char* name, bool absent) {
    const TiXmlElement* e = qnworld::xmlvalue::child(pps, name);
    return e != nullptr ? qnworld::xmlvalue::textToInt(qnworld::xmlvalue::text(e)) != 0 : absent;
}

void readPps(const TiXmlElement* element, Pps& pps) {
    if (element == nullptr) {
        return;
    }
    pps.present = true;
    const TiXmlElement* id = qnworld::xmlvalue::child(element, "sensor:id");
    pps.idIsPps = id != nullptr && std::strcmp(qnworld::xmlvalue::text(id), "PPS") == 0;
    // A missing switch counts as on for use and useTime and as off for show; one that is present
    // is on for a nonzero integer.
    pps.use = ppsSwitch(element, "sensor:use", true);
    pps.show = ppsSwitch(element, "sensor:show", false);
    pps.useTime = ppsSwitch(element, "sensor:useTime", true);
    if (const TiXmlElement* start = qnworld::xmlvalue::child(element, "sensor:start")) {
        pps.hasStart = true;
        pps.start = qnworld::xmlvalue::textToDouble(qnworld::xmlvalue::text(start));
    }
    if (const TiXmlElement* stop = qnworld::xmlvalue::child(element, "sensor:stop")) {
        pps.hasStop = true;
        pps.stop = qnworld::xmlvalue::textToDouble(qnworld::xmlvalue::text(stop));
    }
}

// Links the check's verdicts to the reasons given to a user. A verdict added there needs a case
// here, or it falls through to eNone and the file is read.
Refusal refusalOf(qnworld::xmlprescan::Verdict verdict) {
    switch (verdict) {
        case qnworld::xmlprescan::Verdict::eTrusted:
            return Refusal::eNone;
        case qnworld::xmlprescan::Verdict::eNulByte:
            return Refusal::eNulByte;
        case qnworld::xmlprescan::Verdict::eBadUtf8:
            return Refusal::eBadUtf8;
        case qnworld::xmlprescan::Verdict::eTooDeep:
            return Refusal::eTooDeep;
        case qnworld::xmlprescan::Verdict::eTooManyAttributes:
            return Refusal::eTooManyAttributes;
        case qnworld::xmlprescan::Verdict::eTooManyNodes:
            return Refusal::eTooManyNodes;
    }
    return Refusal::eNone;
}

}  // namespace

// The texts are literals, since SensorFileRead keeps the bare pointer. Callers take an empty text
// to mean no refusal, so a new reason needs a text of its own. The figures 128, 64 and 16 million
// are written out here and do not follow the limits by themselves.
const char* describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::eNone:
            return "";
        case Refusal::eTooLarge:
            return "too large to read";
        case Refusal::eReadError:
            return "reading it failed";
        case Refusal::eNulByte:
            return "holds a NUL byte";
        case Refusal::eBadUtf8:
            return "holds a UTF-8 sequence cut short";
        case Refusal::eTooDeep:
            return "elements nested more than 128 deep";
        case Refusal::eTooManyAttributes:
            return "an element with more than 64 attributes";
        case Refusal::eTooManyNodes:
            return "more than 16 million nodes";
        case Refusal::eNoSensors:
            return "no \"sensors\" element under the root";
        case Refusal::eTooManySamples:
            return "more samples than can be held";
    }
    return "";
}

namespace {

// What both paths do with the parsed document; `groups` reads the data
// groups that count. False when a group reader says the document must be
// read otherwise.
template <class ReadGroups>
Refusal readDocument(const TiXmlDocument& document, Content& content, ReadGroups readGroups) {
    const TiXmlElement* root = findRoot(document);
    const TiXmlElement* sensors = qnworld::xmlvalue::child(root, "sensors");
    // Tested before anything is stored, so this refusal leaves the content as the caller reset it.
    if (sensors == nullptr) {
        return Refusal::eNoSensors;
    }
    for (const TiXmlElement* element = sensors->FirstChildElement("sensor"); element != nullptr;
         element = element->NextSiblingElement("sensor")) {
        content.sensors.push_back(readDeclaration(element));
    }
    readPps(qnworld::xmlvalue::child(sensors, "sensorSync"), content.pps);
    content.interpolation = readInterpolation(qnworld::xmlvalue::child(sensors, "interpolation"));
    readGroups(qnworld::xmlvalue::child(root, "datas"), content);
    return Refusal::eNone;
}

// The samples of the data groups, read on the fast path, by group in file
// order.
struct Run {
    // The kind that the group's id gave; runOf compares it, so that samples are handed out for the
    // kind they were read as.
    SensorKind kind = SensorKind::eUnknown;
    Group<AngleSample> angles;
    Group<PositionSample> positions;
    Group<FlagSample> flags;
    Group<AngleSample> rolls;
    Group<AngleSample> pitches;
};

// Builds the skeleton of the document: its bytes with the content of every
// data group (an element whose parent, a child of a top-level element, is
// named "datas") read on the fast path and replaced by one marker element
// <r n="k"/> naming its run. The parser then reads the skeleton exactly as
// it reads the document, since a plain group content is well formed and
// parses to the elements the run holds.
class Skeleton final : public qnworld::xmlprescan::Visitor {
public:
    // Keeps pointers into `data` without copying, so the bytes must stay in place until finish has
    // run. `file` may be null; then no pages are handed back.
    Skeleton(const char* data, std::size_t size, MappedFile* file)
        : data_(data), end_(data + size), copied_(data), file_(file) {}

    // Called by the structure check on entering an element. Null lets the check go on into the
    // element; a pointer makes it go on from there, which is how the content of a group is
    // skipped.
    const char* enter(std::int32_t depth, const char* name, std::size_t nameLength,
                      const char* content) override {
        if (depth == 2) {
            // The length is compared first, as `name` points into the file's bytes and has no
            // terminator.
            inDatas_ = nameLength == 5 && std::memcmp(name, "datas", 5) == 0;
            return nullptr;
        }
        if (depth != 3 || !inDatas_ || stopped()) {
            return nullptr;
        }
        const char* id = nullptr;
        std::size_t idLength = 0;
        if (!qnworld::plainsamples::groupId(name + nameLength, content - 1, id, idLength)) {
            return stop(Stop::eNotPlain);
        }
        Run run;
        run.kind = sensorKind(id, idLength);
        qnworld::plainsamples::Sink sink;
        sink.angles = &run.angles;
        sink.positions = &run.positions;
        sink.flags = &run.flags;
        sink.rolls = &run.rolls;
        sink.pitches = &run.pitches;
        // A group may use at most what is left of the total: if the total were 100 and 80 were
        // held, the limit would be 20, or the limit for one group if that is less.
        sink.limit = std::min(kMaxGroupSamples, kMaxSamplesHeld - held_);
        const char* after = nullptr;
        std::size_t count = 0;
        switch (qnworld::plainsamples::read(content, end_, name, nameLength, run.kind, sink, after,
                                            count)) {
            case qnworld::plainsamples::Result::eRead:
                break;
            case qnworld::plainsamples::Result::eNotPlain:
                return stop(Stop::eNotPlain);
            case qnworld::plainsamples::Result::eTooManySamples:
                return stop(Stop::eTooManySamples);
        }
        // A group of unknown kind does not count against the total, but it still gets a marker and
        // a run, which keeps marker numbers and indices in step.
        if (run.kind != SensorKind::eUnknown) {
            held_ += count;
        }
        // Copies what lies between the last group and this content, then writes the marker and the
        // end tag. The first group gets marker 0, the second marker 1: the number is the index the
        // run takes in push_back below. As the end tag is written here, `after` has to lie behind
        // the original one.
        skeleton_.append(copied_, content);
        skeleton_ += "<r n=\"" + std::to_string(runs_.size()) + "\"/></";
        skeleton_.append(name, nameLength);
        skeleton_ += '>';
        copied_ = after;
        runs_.push_back(std::move(run));
        if (file_ != nullptr) {
            // The bytes before `after` are now either copied or read into a run, so their pages
            // can go; the fallback reads them from the file again.
            file_->release(static_cast<std::size_t>(after - data_));
        }
        return after;
    }
    void leave(std::int32_t depth) override {
        if (depth == 2) inDatas_ = false;
    }

    enum class Stop { eNone, eNotPlain, eTooManySamples };
    bool stopped() const { return stop_ != Stop::eNone; }
    Stop stopReason() const { return stop_; }

    // The skeleton, once the check has run, up to `trustedEnd`: the end of
    // what the check lets the parser read.
    std::string& finish(const char* trustedEnd) {
        // Adds the tail behind the last replaced group. `trustedEnd` must not lie before copied_,
        // since the two form a range.
        skeleton_.append(copied_, trustedEnd);
        copied_ = trustedEnd;
        return skeleton_;
    }

    // The samples of the group whose content the marker `marker` replaced,
    // when it is of `kind`; null otherwise.
    Run* runOf(const TiXmlElement* marker, SensorKind kind) {
        const char* n = marker != nullptr ? marker->Attribute("n") : nullptr;
        if (n == nullptr) return nullptr;
        const unsigned long index = std::strtoul(n, nullptr, 10);
        if (index >= runs_.size() || runs_[index].kind != kind) return nullptr;
        return &runs_[index];
    }

private:
    // Returning the end leaves the check nothing more to walk. Its verdict then covers part of the
    // file, which is why parse looks at stopReason before the verdict.
    const char* stop(Stop why) {
        stop_ = why;
        return end_;
    }

    const char* data_;
    const char* end_;
    const char* copied_;
    MappedFile* file_;
    bool inDatas_ = false;
    std::size_t held_ = 0;
    Stop stop_ = Stop::eNone;
    std::string skeleton_;
    std::vector<Run> runs_;
};

// A group of the skeleton: its samples are its marker's run (none for an
// empty group).
template <class Sample>
bool takeRun(const TiXmlElement* group, Group<Sample>& into, Group<Sample> Run::*samples,
             SensorKind kind, Skeleton& skeleton) {
    if (group == nullptr) return true;
    into.found = true;
    const TiXmlElement* marker = group->FirstChildElement();
    if (marker == nullptr) return true;
    Run* run = skeleton.runOf(marker, kind);
    // The marker has to be the group's one element; anything beside it would be lost, so the
    // caller is told to read the whole document.
    if (run == nullptr || marker->NextSiblingElement() != nullptr) return false;
    // Moves the samples out, so a run can be taken once. That is enough, as LastGroups names one
    // group per kind.
    into.samples = std::move((run->*samples).samples);
    return true;
}

Refusal parseWhole(const char* data, std::size_t size, Content& content, MappedFile* file) {
    // Tested before the copy, so a file too large for a document costs no allocation. Once the
    // bytes are copied, the mapped pages are not needed and go.
    if (size > kMaxDocumentBytes) {
        return Refusal::eTooLarge;
    }
    std::string bytes(data, size);
    if (file != nullptr) file->releaseAll();
    return parseWholeDocument(std::move(bytes), content);
}

}  // namespace

Refusal parseWholeDocument(std::string&& bytes, Content& content) {
    // Needed on the fallback too: by then the fast path may have stored declarations that would
    // otherwise appear twice.
    content = Content();
    const qnworld::xmlprescan::Outcome checked = qnworld::xmlprescan::check(bytes);
    const Refusal untrusted = refusalOf(checked.verdict);
    if (untrusted != Refusal::eNone) {
        return untrusted;
    }
    // Cuts the text to what the check covered, so the parser does not see the rest.
    bytes.resize(checked.trustedBytes);
    qnworld::xmlprescan::normaliseLineEnds(bytes);
    TiXmlDocument document;
    // Load errors refuse nothing: what the parser kept is read.
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    // Swapping frees the buffer before the samples are built; clear() would keep it allocated.
    std::string().swap(bytes);
    const Refusal refusal = readDocument(document, content, readGroups);
    // Set alongside the refusal, not instead of it: a document with an error can still give
    // sensors and samples.
    if (document.Error()) content.parseError = document.ErrorDesc();
    return refusal;
}

// `path` tells which way the file was read: it starts as eFast and changes on both fallbacks.
// `file`, when given, must map the same bytes as `data`, since its pages are dropped by offset
// into them.
Refusal parse(const char* data, std::size_t size, Content& content, MappedFile* file,
              ReadPath* path) {
    content = Content();
    if (path != nullptr) *path = ReadPath::eFast;
    const Refusal encoding = refusalOf(qnworld::xmlprescan::checkEncoding(data, size));
    if (encoding != Refusal::eNone) {
        return encoding;
    }
    // Drops the pages the encoding check brought in and sets the count back, so that Skeleton can
    // release from the front again.
    if (file != nullptr) file->releaseAll();
    Skeleton skeleton(data, size, file);
    const qnworld::xmlprescan::Outcome checked =
        qnworld::xmlprescan::checkStructure(data, size, qnworld::xmlprescan::Limits(), &skeleton);
    const Refusal structure = refusalOf(checked.verdict);
    if (skeleton.stopReason() == Skeleton::Stop::eTooManySamples) {
        return Refusal::eTooManySamples;
    }
    if (skeleton.stopReason() == Skeleton::Stop::eNotPlain) {
        if (path != nullptr) *path = ReadPath::eWholeDocument;
        return parseWhole(data, size, content, file);
    }
    if (structure != Refusal::eNone) {
        return structure;
    }
    std::string& bytes = skeleton.finish(data + checked.trustedBytes);
    // Measures the skeleton and not the file: a large file passes when its bulk lies in replaced
    // groups.
    if (bytes.size() > kMaxDocumentBytes) {
        return Refusal::eTooLarge;
    }
    qnworld::xmlprescan::normaliseLineEnds(bytes);
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    std::string().swap(bytes);
    // Stays true when readDocument returns before reaching the groups, so eNoSensors is passed on
    // without a second read.
    bool plain = true;
    const Refusal refusal =
        readDocument(document, content, [&](const TiXmlElement* datas, Content& into) {
            const LastGroups last(datas);
            plain = takeRun(last.angle, into.angles, &Run::angles, SensorKind::eAngle, skeleton) &&
                    takeRun(last.position, into.positions, &Run::positions, SensorKind::ePosition,
                            skeleton) &&
                    takeRun(last.flag, into.flags, &Run::flags, SensorKind::eFlag, skeleton) &&
                    takeRun(last.roll, into.rolls, &Run::rolls, SensorKind::eRoll, skeleton) &&
                    takeRun(last.pitch, into.pitches, &Run::pitches, SensorKind::ePitch, skeleton);
        });
    if (document.Error()) content.parseError = document.ErrorDesc();
    if (!plain) {
        // A marker the skeleton does not account for: never expected, but
        // the whole document gives the answer.
        if (path != nullptr) *path = ReadPath::eWholeDocument;
        return parseWhole(data, size, content, file);
    }
    return refusal;
}

// True means opened, even when `refusal` is set; false is kept for a file that cannot be opened.
// Callers test both, and skip parse on a refusal.
bool open(const char* path, MappedFile& file, Refusal& refusal) {
    refusal = Refusal::eNone;
    switch (file.open(path, kMaxMappedBytes)) {
        case MappedFile::Open::eOpened:
            return true;
        case MappedFile::Open::eCannotOpen:
            return false;
        case MappedFile::Open::eTooLarge:
            refusal = Refusal::eTooLarge;
            return true;
        case MappedFile::Open::eReadError:
            refusal = Refusal::eReadError;
            return true;
    }
    return false;
}

Refusal parse(MappedFile& file, Content& content) {
    return parse(file.data(), file.size(), content, &file, nullptr);
}

}  // namespace qnworld::sensorfile
