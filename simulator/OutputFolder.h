#pragma once
#include <string>

namespace qnworld::sim {

// The base path OUTDIR/<name> of a run's files (UTF-8), creating OUTDIR when
// it is missing; an empty OUTDIR is the current folder. False with a
// one-line error naming the folder when it cannot be created.
bool outputBase(const std::string& outDir, const std::string& name, std::string& base,
                std::string& error);

}  // namespace qnworld::sim
