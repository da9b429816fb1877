// The installer's resource module: the seven dialog templates, icon 128,
// string 101 and the version block.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/window/resources.h"

namespace res {

const lvrd::ResourceModule& InstallerResources();

// The version block, as its fixed part and its string table hold it.
struct VersionBlock {
  std::uint16_t file_version[4];
  std::uint16_t product_version[4];
  std::uint32_t flags_mask;
  std::uint32_t flags;
  std::uint32_t file_os;       // VOS__WINDOWS32
  std::uint32_t file_type;     // VFT_APP
  std::uint32_t file_subtype;
  std::uint64_t file_date;
  std::string_view string_table;  // language and code page, as hex text
  std::uint16_t translation_language;
  std::uint16_t translation_code_page;
  struct Entry {
    std::string_view name;
    std::string_view value;  // UTF-8 here; the block stores it in its code page
  };
  std::vector<Entry> strings;

  std::string_view Find(std::string_view name) const;
};

const VersionBlock& InstallerVersion();

}  // namespace res
