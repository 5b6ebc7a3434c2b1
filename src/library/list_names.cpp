// The name of an own list, as the window's dialog checks it.
#include "library/library.h"
#include "support/utf8.h"

namespace velmo::library {
namespace {

constexpr std::size_t kLongestName = 100;  // characters

std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Code points; a byte that starts no character counts as one.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const std::size_t length = utf8_character_at(text, at).length;
    at += length == 0 ? 1 : length;
  }
  return count;
}

}  // namespace

std::string list_name_as_kept(const std::string& name) { return trimmed(name); }

std::string check_list_name(const std::string& name, const std::vector<ListInfo>& lists,
                            std::optional<ListId> renaming) {
  const std::string kept = trimmed(name);
  if (kept.empty()) return "列表名不能为空";
  if (characters(kept) > kLongestName) return "列表名太长";
  for (const ListInfo& list : lists) {
    if (list.kind == ListKind::own && list.name == kept && list.id != renaming) return "已有同名列表";
  }
  return {};
}

}  // namespace velmo::library
