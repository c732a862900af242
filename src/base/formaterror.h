// The one way a format reader fails: ValueError with the format's name first ("JPEG: bad marker").
#pragma once

#include <string_view>

namespace mirsel {

[[noreturn]] void formatError(std::string_view format, std::string_view message);

}  // namespace mirsel
