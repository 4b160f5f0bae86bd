/*
 * Picks the row of a fixed language table that suits an override or the system locales, fills the
 * unread tooltip from it, and reduces notification text to one bounded line. Rows are passed
 * around as indexes, and row 0 is the fallback when nothing matches. Preparing a notification
 * cleans body and title with the same helper, keeps a link only if it parses as a conversation,
 * and stores a redacted form of that link for the log line.
 */
#include "core/labels.hpp"

#include "core/app.hpp"
#include "core/deeplink.hpp"
#include "core/text.hpp"

namespace core {
namespace {

// English must stay in row 0, the fallback of current_language and tooltip. Overrides are indexes
// into this table, so reordering rows changes what they select. row_for_locale looks up "zh-CN",
// "zh-TW", "fil" and "id" by these exact codes.
constexpr LabelTable kLabels = {{
    {"en", "Open Brindlow", "Quit", "Brindlow \u2014 {n} unread"},
    {"ko", "Brindlow 열기", "종료", "Brindlow \u2014 안 읽음 {n}"},
    {"ja", "Brindlow を開く", "終了", "Brindlow \u2014 未読 {n} 件"},
    {"th", "เปิด Brindlow", "ออก", "Brindlow \u2014 ยังไม่ได้อ่าน {n}"},
    {"vi", "Mở Brindlow", "Thoát", "Brindlow \u2014 {n} chưa đọc"},
    {"id", "Buka Brindlow", "Keluar", "Brindlow \u2014 {n} belum dibaca"},
    {"ms", "Buka Brindlow", "Keluar", "Brindlow \u2014 {n} belum dibaca"},
    {"zh-CN", "打开 Brindlow", "退出", "Brindlow \u2014 {n} 条未读"},
    {"zh-TW", "開啟 Brindlow", "結束", "Brindlow \u2014 {n} 則未讀"},
    {"ar", "فتح Brindlow", "إنهاء", "Brindlow \u2014 {n} غير مقروءة"},
    {"de", "Brindlow öffnen", "Beenden", "Brindlow \u2014 {n} ungelesen"},
    {"es", "Abrir Brindlow", "Salir", "Brindlow \u2014 {n} sin leer"},
    {"fil", "Buksan ang Brindlow", "Lumabas", "Brindlow \u2014 {n} hindi pa nababasa"},
    {"fr", "Ouvrir Brindlow", "Quitter", "Brindlow \u2014 {n} non lus"},
    {"hi", "Brindlow खोलें", "बाहर निकलें", "Brindlow \u2014 {n} अपठित"},
    {"pl", "Otwórz Brindlow", "Zakończ", "Brindlow \u2014 nieprzeczytane: {n}"},
    {"pt", "Abrir o Brindlow", "Sair", "Brindlow \u2014 {n} não lidas"},
    {"ru", "Открыть Brindlow", "Выйти", "Brindlow \u2014 непрочитано: {n}"},
    {"tr", "Brindlow'ı aç", "Çık", "Brindlow \u2014 {n} okunmamış"},
    {"uk", "Відкрити Brindlow", "Вийти", "Brindlow \u2014 непрочитано: {n}"},
}};

constexpr std::uint32_t kMaxShownCount = 99;

bool is_removed_from_notification(char32_t c) {
  // White-space controls such as tab and newline are spared here so that clean can turn them into
  // a space instead of joining the words around them.
  return (is_control(c) && !is_white_space(c)) || is_invisible_format(c);
}

// "zh_Hant.UTF-8" becomes "zh", "hant", "utf", "8". An empty tag still yields one empty part, so
// taking front() of the result is valid for every input.
std::vector<std::string> split_locale_tag(std::string_view tag) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t cut = tag.find_first_of("-_.");
    parts.push_back(ascii_lower(tag.substr(0, cut)));
    if (cut == std::string_view::npos) return parts;
    tag.remove_prefix(cut + 1);
  }
}

std::optional<std::size_t> row_for_locale(std::string_view tag) {
  const std::vector<std::string> parts = split_locale_tag(tag);
  const std::string& language = parts.front();
  // Chinese is the one language where later parts matter: "zh-Hant" or "zh_HK" selects the zh-TW
  // row, while plain "zh" or "zh-SG" falls through to zh-CN.
  if (language == "zh") {
    for (std::size_t i = 1; i < parts.size(); ++i)
      if (parts[i] == "hant" || parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo")
        return find_language("zh-TW");
    return find_language("zh-CN");
  }
  // "tl" is the code for Tagalog and "in" the former code for Indonesian; the table lists these
  // rows as "fil" and "id".
  if (language == "tl") return find_language("fil");
  if (language == "in") return find_language("id");
  return find_language(language);
}

}  // namespace

const LabelTable& label_table() {
  return kLabels;
}

std::optional<std::size_t> find_language(std::string_view code) {
  for (std::size_t row = 0; row < kLabels.size(); ++row)
    if (kLabels[row].code == code) return row;
  return std::nullopt;
}

std::size_t current_language(std::optional<std::size_t> language_override,
                             const std::vector<std::string>& system_locales) {
  // An override beyond the table is ignored, not clamped, and the system locales decide instead.
  if (language_override && *language_override < kLabels.size()) return *language_override;
  // The first locale that has a row wins: {"sv-SE", "ko-KR"} skips Swedish and gives row 1,
  // Korean.
  for (const std::string& tag : system_locales)
    if (auto row = row_for_locale(tag)) return *row;
  return 0;
}

std::string tooltip(std::size_t row, std::uint32_t count) {
  if (count == 0) return std::string(kProductName);
  // 99 is shown as it is; 100 becomes "99+".
  const std::string count_text = count > kMaxShownCount ? "99+" : std::to_string(count);
  // A row out of range falls back to 0, so at() cannot throw here.
  const std::string_view pattern = kLabels.at(row < kLabels.size() ? row : 0).unread_template;
  std::string text;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.substr(i).starts_with("{n}")) {
      text += count_text;
      i += 3;
    } else {
      // Copying byte by byte keeps multi-byte characters whole, since their bytes are appended in
      // order.
      text += pattern[i++];
    }
  }
  return text;
}

std::string clean(std::string_view text, std::size_t max) {
  std::string out;
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar c = decode_utf8_at(text, i);
    const std::string_view bytes = text.substr(i, c.length);
    i += c.length;
    if (is_removed_from_notification(c.value)) continue;
    if (is_white_space(c.value) || is_control(c.value)) {
      // The space is only noted here and written before the next visible character. Leading and
      // trailing white space therefore vanish and runs collapse: " a \n b " becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += bytes;
  }
  // Has to precede the max - 1 below, which would wrap to a huge value for zero.
  if (max == 0) return {};
  if (char_count(out) <= max) return out;
  // One character is held back for the ellipsis. With max 5, "abc defg" is cut to "abc ", loses
  // its trailing space and then gets the ellipsis.
  std::string shortened(first_chars(out, max - 1));
  while (!shortened.empty() && shortened.back() == ' ') shortened.pop_back();
  return shortened + std::string(kEllipsis);
}

std::optional<PreparedNotification> prepare_notification(std::string_view title, std::string_view body,
                                                         std::optional<std::string_view> link) {
  PreparedNotification prepared;
  prepared.body = clean(body, kNotificationBodyMax);
  // A body of nothing but spaces or invisible characters cancels the notification, whereas an
  // empty title is replaced by the product name.
  if (prepared.body.empty()) return std::nullopt;
  prepared.title = clean(title, kNotificationTitleMax);
  if (prepared.title.empty()) prepared.title = kProductName;
  if (link) {
    // Only conversation links may come back through a notification click: invites and sign-ins carry
    // secrets and must be opened deliberately.
    auto parsed = parse_deep_link(*link);
    // A link that does not parse or is of another kind is dropped, and the notification goes ahead
    // without it.
    if (parsed && std::holds_alternative<ConversationLink>(*parsed)) {
      prepared.link = canonical(*parsed);
      prepared.link_log = redacted(*parsed);
    }
  }
  return prepared;
}

// Logs only the lengths of title and body, never their text, and the redacted link instead of the
// real one.
std::string notification_log_line(const PreparedNotification& notification, bool shown) {
  return "notification requested title_chars=" + std::to_string(char_count(notification.title)) +
         " body_chars=" + std::to_string(char_count(notification.body)) +
         " link=" + notification.link_log.value_or("none") + " shown=" + (shown ? "true" : "false");
}

}  // namespace core
