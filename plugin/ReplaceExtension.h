#pragma once
#include "qnworld/qns/QNWide.h"

namespace qnworld {

// The naming rule of the files that lie beside a scan (sensor position file,
// log): `name` with everything from the last '.' of its last path component
// (the text after the last '/' or '\') replaced by `suffix`. A last component
// without '.' keeps all of it and gets `suffix` appended, so a '.' in a
// directory name is never taken for the extension. "" gives `suffix`.
QNWideString replaceExtension(QNWideString name, const QNWideString& suffix);

}  // namespace qnworld
