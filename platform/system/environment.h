// A snapshot of the process environment. The real system services read it
// once, when they are installed, so that a run sees one consistent set of
// variables and tests can hand in any set they like.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lvrd {

using Environment = std::map<std::string, std::string>;

// The variables of this process, as they are now.
Environment ProcessEnvironment();

// The value of `name`, or "" when it is unset.
std::string EnvironmentValue(const Environment& environment, const std::string& name);

// The whole of a small system file (/proc, /sys, /etc), or null when it
// cannot be read.
std::optional<std::string> ReadSystemFile(const std::string& path);

// The lines of `text`, without their newlines; a last line needs none.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace lvrd
