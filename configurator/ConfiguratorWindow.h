#pragma once

// The configurator's one window: the server's INI file on one page, its
// systemd service on the other.

#include "configurator/core/ConfiguratorIni.h"
#include "ini/ServerLayout.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace tresoria {

class Dialogs;
class SystemdAccess;
enum class ServiceState;

// What the window works with. The program gives its own folder (the server
// program lies there, and a portable server's INI file) and the real systemd;
// tests their own, and temporary folders for the installed layout.
struct ConfiguratorContext {
  QString folder;
  SystemdAccess& systemd;
  Dialogs& dialogs;
  bool root = true;  // the service and the server's folder need root
  SystemFolders system;
};

class ConfiguratorWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit ConfiguratorWindow(ConfiguratorContext context);

  QString iniFileName;
  QString serverProgram;
  // Where the server keeps its wallet unless told otherwise, by its layout.
  QString defaultDatabasePath = QString::fromLatin1(configurator::kDefaultDatabasePath);

  void onShow();
  void readIni(const QString& FileName);
  // Throws tresoria::Error; writes nothing unless both values can be written.
  void writeIni(const QString& FileName);
  void openIniFile();
  void fillDefaults();
  void save();
  void chooseDatabase();
  void showServicePage();
  void statusClicked();
  void refresh();
  void startService();
  void stopService();
  void installService();
  void uninstallService();
  void openFolder();

  // The selected status item, -1 for none.
  int selectedStatus() const { return statusGroup.checkedId(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildConfigurationPage();
  void buildServicePage();
  // Reads the state once and shows it; returns what it read.
  ServiceState showStatus();
  void showRefusal(const QString& failed);
  void selectStatus(int item);
  void preparePathMenu();
  void runServerProgram(const QString& switchName);

  // Controls are members declared parents first: members are destroyed in
  // reverse order, so every child goes before its parent.
  QTabWidget pageTabs;
  QWidget configurationPage;
  QVBoxLayout configurationLayout{&configurationPage};
  QLabel iniFileLabel;
  QGroupBox pathGroup;
  QHBoxLayout pathLayout{&pathGroup};
  QLabel pathLabel;
  QLineEdit pathEdit;
  QPushButton chooseDatabaseButton;
  QGroupBox portGroup;
  QHBoxLayout portLayout{&portGroup};
  QLabel portLabel;
  QRegularExpressionValidator portDigits{QRegularExpression(QStringLiteral("[0-9]*"))};
  QLineEdit portEdit;
  QLabel bindAddressLabel;
  QLineEdit bindAddressEdit;
  QWidget configurationBar;
  QHBoxLayout configurationBarLayout{&configurationBar};
  QPushButton openIniButton;
  QPushButton defaultsButton;
  QPushButton saveButton;
  // The menu, its actions and the status group are children of the window,
  // where tests look for them.
  QMenu pathMenu{this};
  QAction undoAction{this};
  QAction cutAction{this};
  QAction copyAction{this};
  QAction pasteAction{this};
  QAction selectAllAction{this};
  QAction openFolderAction{this};

  QWidget servicePage;
  QVBoxLayout serviceLayout{&servicePage};
  QLabel notRootLabel;
  // Why no state can be shown: systemd is not running, or the service is not installed.
  QLabel serviceCauseLabel;
  QGroupBox statusGroupBox;
  QVBoxLayout statusLayout{&statusGroupBox};
  std::array<QRadioButton, 7> statusButtons;
  QButtonGroup statusGroup{this};
  QWidget serviceBar;
  QHBoxLayout serviceBarLayout{&serviceBar};
  QPushButton startButton;
  QPushButton stopButton;
  QPushButton refreshButton;
  QPushButton installButton;
  QPushButton uninstallButton;

  ConfiguratorContext context_;
  bool shown_ = false;
};

}  // namespace tresoria
