/*
 * Looks up each Setting's key and default in one static table and reads values from a QSettings
 * store. The typed readers fall back to the table's default when a key is absent or its value does
 * not read as that type. integer, flag and text all resolve their key through KeyOf and their
 * default through DefaultOf, so a new setting needs one enumerator and one table row, and nothing
 * else.
 */
#include "client/core/Settings.h"

#include "client/core/MailShare.h"

#include <algorithm>
#include <array>

namespace tresoria {

namespace {

struct Entry {
  Setting setting;
  const char* key;
  QVariant fallback;
};

const Entry& EntryOf(Setting setting) {
  // Built once, on the first lookup. The array's size must equal the number of rows listed, one
  // per Setting enumerator.
  static const std::array<Entry, 19> kTable{{
      {Setting::WindowState, "WindowState", 0},
      {Setting::WindowHeight, "Height", 621},
      {Setting::WindowWidth, "Width", 1125},
      {Setting::Look, "Style", QString()},
      {Setting::ShareRecipient, "Share/Recipient", DefaultShareRecipient()},
      {Setting::AboutAuthor, "About/Author", QStringLiteral("Made by Velkor Software")},
      {Setting::AboutAuthorBulgarian, "About/AuthorBulgarian",
       QString::fromUtf8("Създадено от Velkor Software")},
      {Setting::AboutEmail, "About/Email", QStringLiteral("tresoria@velkor-software.example")},
      {Setting::AboutUrl, "About/Url", QStringLiteral("https://velkor-software.example/tresoria")},
      {Setting::ClipboardClearSeconds, "Clipboard/ClearSeconds", 20},
      {Setting::LockIdleMinutes, "Lock/IdleMinutes", 5},
      {Setting::GeneratorLength, "Generator/Length", 20},
      {Setting::GeneratorLowerCase, "Generator/LowerCase", true},
      {Setting::GeneratorUpperCase, "Generator/UpperCase", true},
      {Setting::GeneratorDigits, "Generator/Digits", true},
      {Setting::GeneratorSymbols, "Generator/Symbols", true},
      {Setting::GeneratorExcludeLookAlikes, "Generator/ExcludeLookAlikes", false},
      {Setting::LastWallet, "Wallet/LastUsed", QString()},
      {Setting::CardsExpiryWarningDays, "Cards/ExpiryWarningDays", 60},
  }};
  // A linear search over 19 rows; if a setting appeared twice, the first row would win.
  const auto found = std::find_if(kTable.begin(), kTable.end(), [setting](const Entry& entry) {
    return entry.setting == setting;
  });
  // A Setting without a row trips this only in debug builds.
  Q_ASSERT(found != kTable.end());
  return *found;
}

}  // namespace

// These two names decide where the store lives, so changing either makes every stored value
// unreachable.
Settings::Settings() : store_(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria")) {}

QString Settings::KeyOf(Setting setting) {
  return QString::fromLatin1(EntryOf(setting).key);
}

QVariant Settings::DefaultOf(Setting setting) {
  return EntryOf(setting).fallback;
}

bool Settings::isStored(Setting setting) const {
  return store_.contains(KeyOf(setting));
}

int Settings::integer(Setting setting) const {
  bool ok = false;
  // A missing key gives an invalid QVariant and ok stays false, so both a missing key and stored
  // text such as "x" fall back to the default (LockIdleMinutes then reads 5).
  const int value = store_.value(KeyOf(setting)).toInt(&ok);
  return ok ? value : DefaultOf(setting).toInt();
}

bool Settings::flag(Setting setting) const {
  const QVariant stored = store_.value(KeyOf(setting));
  // A value read back from the store may be text rather than a bool, so both forms are accepted.
  if (stored.typeId() == QMetaType::Bool) {
    return stored.toBool();
  }
  // Case and surrounding blanks are ignored, so " TRUE " counts as true; anything else, "yes"
  // included, gives the default.
  const QString text = stored.toString().trimmed().toLower();
  if (text == QLatin1String("true") || text == QLatin1String("1")) {
    return true;
  }
  if (text == QLatin1String("false") || text == QLatin1String("0")) {
    return false;
  }
  return DefaultOf(setting).toBool();
}

QString Settings::text(Setting setting) const {
  // The default is passed to value(), so only a missing key yields it; a stored empty string comes
  // back empty.
  return store_.value(KeyOf(setting), DefaultOf(setting)).toString();
}

void Settings::set(Setting setting, const QVariant& value) {
  store_.setValue(KeyOf(setting), value);
}

void Settings::clear() {
  // Every key is removed, so afterwards each reader returns its default and isStored is false for
  // every setting.
  store_.clear();
}

}  // namespace tresoria
