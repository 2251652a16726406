#pragma once
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/WorldPoint.h"
#include "qnworld/level/registerLevel.h"

namespace qnworld::app {

// One run of the level registration on a scan's header, as `level` and
// `demo --static` make it.
struct LevelResult {
    qnworld::registerLevel level;
    qnworld::registerLevel::eErrorCode code = qnworld::registerLevel::eNoHeader;
    int mode = 0;
    double zShift = 0.0;
    // For eTiltOutOfRange: the header value at fault, named, when the
    // header shows one; empty otherwise.
    std::string fault;
    // eLevelOk or eLevelWarning: the transform and angles are set.
    bool computed() const;
};

// Opens the scan and runs registerLevel::init on its header. False with a
// one-line error when the scan cannot be opened; a levelling that does not
// compute is a result, not a failure. init checks only set 0 against the
// tilt limit and passes over an axis angle (item 22960) that is not a
// number; a levelling from such a header is turned into eTiltOutOfRange
// here, so that no set (and no item init reads) outside the limits it
// holds set 0 to yields a transform.
bool levelScan(const std::string& scan, bool force, double zShift, int mode, LevelResult& result,
               std::string& error);

const char* levelCodeName(qnworld::registerLevel::eErrorCode code);
const char* levelCodeMeaning(qnworld::registerLevel::eErrorCode code);
// The result's meaning: `fault` when set, else levelCodeMeaning.
std::string levelMeaning(const LevelResult& result);

// levelTransform's 16 values, row-major (p' = M p, translation in 3, 7, 11).
std::array<double, 16> levelMatrix(const LevelResult& result);
// The 3 x 3 rotation block of levelMatrix.
std::array<double, 9> levelRotation(const LevelResult& result);

// The text `level` prints: the result line; when computed, the angles in
// degrees, the mean axis (modes 0 and 2) and the transform's four rows.
std::string levelText(const LevelResult& result);
// The same as JSON: scan, mode, result, code, meaning; when computed
// rollDeg, pitchDeg, yawDeg, meanAxis (modes 0 and 2) and matrix (four
// rows of four).
nlohmann::json levelJson(const LevelResult& result, const std::string& scan);

// The --matrix file: four lines of four numbers (text) or a JSON object
// with the matrix, its frames and the levelling's angles.
std::string matrixFileText(const LevelResult& result, const std::string& scan, bool json);

// Replaces every point's coordinates by horizPnt's result.
void levelPoints(const LevelResult& result, std::vector<qnworld::WorldPoint>& points);

}  // namespace qnworld::app
