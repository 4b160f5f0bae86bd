#pragma once
// Classification of a failed update check into the (kind, detail) pair the page receives in
// shell://update-error. Failures before any HTTP answer (no network) are not reported: the page cannot
// act on them and they would show on every offline start.

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The kind the updater gives to failures of its HTTP client before an HTTP answer.
inline constexpr std::string_view kTransportErrorKind = "Transport";

struct UpdateReport {
  std::string kind;    // at most 40 ASCII letters, digits or "_"
  std::string detail;  // for "Network": the HTTP status digits when the text carries one, else ""
  bool operator==(const UpdateReport&) const = default;
};

// `structural_text` is the error's variant name followed by its fields, e.g.
// `Network("Download request failed with status: 404 Not Found")`.
std::optional<UpdateReport> update_report(std::string_view structural_text);

}  // namespace core
