// One thing the listener sets, declared once by the room that keeps it,
// beside its code: the key the settings file keeps it under, its value until
// the listener sets one, and which kept values are of its range. The room
// takes it as it is built and keeps it when the listener changes it, through
// the keeper (app/core/settings_keeper.h); a key is renamed only here, with
// the old name read on, or every listener's setting is lost.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace velmo {

template <typename T>
struct Setting {
  QString key;
  T fallback;
  bool (*in_range)(const T& value) = nullptr;  // nullptr: every value of T
};

// A value as the file keeps it, as a T: nothing when it is none. The file
// gives every value as text (QSettings), but a byte array as one.
template <typename T>
std::optional<T> kept_as(const QVariant& kept);

template <>
inline std::optional<int> kept_as<int>(const QVariant& kept) {
  bool number = false;
  const int value = kept.toInt(&number);
  return number ? std::optional<int>(value) : std::nullopt;
}

// Only the words the player writes: "1" or "yes" were never written by it.
template <>
inline std::optional<bool> kept_as<bool>(const QVariant& kept) {
  const QString text = kept.toString();
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

template <>
inline std::optional<QString> kept_as<QString>(const QVariant& kept) {
  if (!kept.canConvert<QString>()) return std::nullopt;
  return kept.toString();
}

template <>
inline std::optional<QByteArray> kept_as<QByteArray>(const QVariant& kept) {
  if (!kept.canConvert<QByteArray>()) return std::nullopt;
  return kept.toByteArray();
}

// The value `setting` keeps in `kept`: nothing when it is none of its type
// or range.
template <typename T>
std::optional<T> kept_value(const Setting<T>& setting, const QVariant& kept) {
  if (!kept.isValid()) return std::nullopt;
  std::optional<T> value = kept_as<T>(kept);
  if (value && setting.in_range != nullptr && !setting.in_range(*value)) return std::nullopt;
  return value;
}

}  // namespace velmo
