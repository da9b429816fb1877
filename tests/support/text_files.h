// Small helpers the tests share for reading what a run left behind.
#pragma once

#include <string>
#include <vector>

namespace lvrd::testing {

// The whole of the file at `path`, or "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The lines of `text` that are not empty, without their newlines.
std::vector<std::string> NonEmptyLines(const std::string& text);

}  // namespace lvrd::testing
