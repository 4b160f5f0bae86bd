#pragma once
// The tray's texts in twenty languages and the cleaning applied to notification title and body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct LabelRow {
  std::string_view code;
  std::string_view open_label;
  std::string_view quit_label;
  std::string_view unread_template;  // "{n}" is replaced by the count text
};
using LabelTable = std::array<LabelRow, 20>;
const LabelTable& label_table();

// Row index for an exact, case-sensitive language code ("zh-TW"), as `language_set` takes it.
std::optional<std::size_t> find_language(std::string_view code);

// The override when set, else the first system locale that maps to a row ("zh-Hant-HK" -> zh-TW,
// "tl" -> fil, "in" -> id), else 0 (en).
std::size_t current_language(std::optional<std::size_t> language_override,
                             const std::vector<std::string>& system_locales);

// "Brindlow" for 0, the row's template with the count for 1..99, with "99+" from 100 on.
std::string tooltip(std::size_t row, std::uint32_t count);

// One-line text for notifications: invisible formatting and non-space controls removed, runs of
// whitespace collapsed to one space and trimmed, shortened to `max` characters ending in "…".
std::string clean(std::string_view text, std::size_t max);

inline constexpr std::size_t kNotificationTitleMax = 80;
inline constexpr std::size_t kNotificationBodyMax = 240;

// What notify_show shows after cleaning; nullopt when the cleaned body is empty (nothing is shown).
struct PreparedNotification {
  std::string title;  // "Brindlow" when the cleaned title is empty
  std::string body;
  std::optional<std::string> link;      // canonical text, only for a conversation deep link
  std::optional<std::string> link_log;  // the link's redacted text for the log
};
std::optional<PreparedNotification> prepare_notification(std::string_view title, std::string_view body,
                                                         std::optional<std::string_view> link);
// "notification requested title_chars=… body_chars=… link=… shown=…".
std::string notification_log_line(const PreparedNotification& notification, bool shown);

}  // namespace core
