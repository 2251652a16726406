/*
 * Spells a run's options as one line in a fixed order, such as "allow-unmoved=no max-gap=none
 * fail-outside=no las-version=1.4" for the defaults.
 */
#include "georef/BatchOptions.h"

#include <cmath>

#include "common/NumberText.h"

namespace qnworld::georef {

std::string BatchOptions::text() const {
    std::string gap = "none";
    if (std::isfinite(maxGap)) gap = shortestText(maxGap);
    return std::string("allow-unmoved=") + (allowUnmoved ? "yes" : "no") + " max-gap=" + gap +
           " fail-outside=" + (failOutside ? "yes" : "no") +
           " las-version=" + (las12 ? "1.2" : "1.4");
}

}  // namespace qnworld::georef
