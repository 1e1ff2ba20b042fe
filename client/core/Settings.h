#pragma once

// Every setting of the client, kept in ~/.config/Velkor Software/Tresoria.conf
// (the registry key on Windows): each with its key, type and default in one
// table, which the windows, the command-line tool and the tests all read.

#include <QSettings>
#include <QString>
#include <QVariant>

namespace tresoria {

enum class Setting {
  WindowState,  // 0 normal, 1 minimised, 2 maximised
  WindowHeight,
  WindowWidth,
  Look,  // the name of the chosen look; none: the plain one
  ShareRecipient,
  AboutAuthor,
  AboutAuthorBulgarian,
  AboutEmail,
  AboutUrl,
  ClipboardClearSeconds,  // 0: only at the end or a lock
  LockIdleMinutes,        // 0: never
  GeneratorLength,
  GeneratorLowerCase,
  GeneratorUpperCase,
  GeneratorDigits,
  GeneratorSymbols,
  GeneratorExcludeLookAlikes,
  LastWallet,              // the folder of the wallet last opened with "Open another wallet…"
  CardsExpiryWarningDays,  // a card whose month ends within them is marked
};

class Settings {
 public:
  Settings();

  // The stored value, or the setting's default when none is stored or what is
  // stored does not read as the setting's type.
  int integer(Setting setting) const;
  bool flag(Setting setting) const;
  QString text(Setting setting) const;
  bool isStored(Setting setting) const;

  void set(Setting setting, const QVariant& value);
  // Every setting back to its default.
  void clear();

  // The key in the file, e.g. "Clipboard/ClearSeconds".
  static QString KeyOf(Setting setting);
  static QVariant DefaultOf(Setting setting);

 private:
  QSettings store_;
};

}  // namespace tresoria
