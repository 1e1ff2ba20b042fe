#pragma once

// The configurator's one window: the server's INI file on one page, its
// systemd service on the other.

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

// What the window works with. The program gives its own folder (the INI file
// and the server program lie there) and the real systemd; tests their own.
struct ConfiguratorContext {
  QString folder;
  SystemdAccess& systemd;
  Dialogs& dialogs;
  bool root = true;  // the service and the server's folder need root
};

class TFrmTresoriaServerConf final : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFrmTresoriaServerConf(ConfiguratorContext context);

  QString IniFileName;
  QString ServerExeName;

  // Controls are members declared parents first: members are destroyed in
  // reverse order, so every child goes before its parent.
  QTabWidget PageControl1;
  QWidget TabConfig;
  QVBoxLayout ConfigLayout{&TabConfig};
  QLabel STIniFile;
  QGroupBox GroupSQLCMDPATH;
  QHBoxLayout PathLayout{&GroupSQLCMDPATH};
  QLabel Label2;
  QLineEdit EdPATH;
  QPushButton BDir;
  QGroupBox GroupDATABASENAME;
  QHBoxLayout PortLayout{&GroupDATABASENAME};
  QLabel Label3;
  QRegularExpressionValidator PortDigits{QRegularExpression(QStringLiteral("[0-9]*"))};
  QLineEdit EDDSPORT;
  QWidget Panel1;
  QHBoxLayout Panel1Layout{&Panel1};
  QPushButton BOpen;
  QPushButton BDefault;
  QPushButton BApply;
  QMenu PopupMenu1;
  QAction Undo1;
  QAction Cut1;
  QAction Copy1;
  QAction Paste1;
  QAction SelectALL1;
  QAction Openfolder1;

  QWidget TabService;
  QVBoxLayout ServiceLayout{&TabService};
  QLabel LNotRoot;
  // Why no state can be shown: systemd is not running, or the service is not installed.
  QLabel serviceCauseLabel;
  QGroupBox rgServiceStatus;
  QVBoxLayout StatusLayout{&rgServiceStatus};
  std::array<QRadioButton, 7> StatusItems;
  QButtonGroup StatusGroup;
  QWidget Panel2;
  QHBoxLayout Panel2Layout{&Panel2};
  QPushButton BStartSrv;
  QPushButton BStopSrv;
  QPushButton BRefresh;
  QPushButton BInstall;
  QPushButton BUninstall;

  void FormShow();
  void ReadIni(const QString& FileName);
  // Throws tresoria::Error; writes nothing unless both values can be written.
  void WriteIni(const QString& FileName);
  void BOpenClick();
  void BDefaultClick();
  void BApplyClick();
  void BDirClick();
  void TabServiceShow();
  void rgServiceStatusClick();
  void BRefreshClick();
  void BStartSrvClick();
  void BStopSrvClick();
  void BInstallClick();
  void BUninstallClick();
  void Openfolder1Click();

  // The selected status item, -1 for none.
  int selectedStatus() const { return StatusGroup.checkedId(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildConfigPage();
  void BuildServicePage();
  // Reads the state once and shows it; returns what it read.
  ServiceState ShowStatus();
  void ShowRefusal(const QString& failed);
  void SelectStatus(int item);
  void PopupMenu1Popup();
  void RunServerProgram(const QString& switchName);

  ConfiguratorContext context_;
  bool shown_ = false;
};

}  // namespace tresoria
