#pragma once
// Wide text of the host: UTF-16 code units. Every wide file name and wide
// string that crosses the host boundary uses these two names.
#include <string>

using QNWideChar = char16_t;
using QNWideString = std::u16string;
