#pragma once

#include "qnworld/plugin/Georeferencing.h"

namespace qnworld::georef {

// The name of a sync kind in the tool's summaries and reports: "none",
// "clock" or "pps".
inline const char* syncKindName(SyncKind sync) {
    switch (sync) {
        case SyncKind::eClock:
            return "clock";
        case SyncKind::ePps:
            return "pps";
        case SyncKind::eNone:
            break;
    }
    return "none";
}

}  // namespace qnworld::georef
