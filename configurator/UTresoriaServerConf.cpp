/*
 * Runs the configurator's main form. The constructor builds a configuration page and a service
 * page and wires their signals. The first show looks up the INI file with FindServerIniFile, sets
 * IniFileName and ServerExeName, and loads the path and port fields. Applying checks the port,
 * asks for confirmation and writes the file back. The service page reads the unit's state through
 * context_.systemd after each action and shows it in StatusItems, while install and uninstall run
 * the server program without waiting; every message goes through context_.dialogs.
 */
#include "UTresoriaServerConf.h"

#include "ConfiguratorIni.h"
#include "Dialogs.h"
#include "Error.h"
#include "ServerIni.h"
#include "ServiceControl.h"
#include "SystemdAccess.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <memory>

namespace tresoria {

using configurator::kDefaultDatabasePath;

namespace {

// Follows the failed action's text in each start or stop refusal, before any cause read from
// systemd.
const QString kFailedTail = QStringLiteral("\n\rCheck if it is installed!");
// Appended only when context_.root is false: to a file error on apply and to each service refusal.
const QString kNeedsRoot =
    QStringLiteral("\n\rTresoriaServerConf is not running as root, which this needs.");

// Every systemd call on the service page names the unit through this.
QString ServiceUnit() {
  return QString::fromLatin1(kServerUnitName);
}

}  // namespace

// Both pages are built before they become tabs.
TFrmTresoriaServerConf::TFrmTresoriaServerConf(ConfiguratorContext context)
    : context_(std::move(context)) {
  setWindowTitle(QStringLiteral("TresoriaServer configurator"));
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(11);
  setFont(font);
  setCentralWidget(&PageControl1);
  BuildConfigPage();
  BuildServicePage();
  PageControl1.addTab(&TabConfig, QStringLiteral("Configuration"));
  PageControl1.addTab(&TabService, QStringLiteral("Service"));
  PageControl1.setCurrentWidget(&TabConfig);
  // The state is read when the Service tab becomes current, not on a timer; Refresh reads it
  // again.
  connect(&PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (PageControl1.currentWidget() == &TabService) {
      TabServiceShow();
    }
  });
  resize(653, 186);
}

void TFrmTresoriaServerConf::BuildConfigPage() {
  STIniFile.setAlignment(Qt::AlignCenter);
  QFont bold = STIniFile.font();
  bold.setBold(true);
  STIniFile.setFont(bold);
  // Plain text, so a file name with markup characters shows as typed.
  STIniFile.setTextFormat(Qt::PlainText);

  GroupSQLCMDPATH.setTitle(QStringLiteral(" DATABASEPATH section "));
  Label2.setText(QStringLiteral("PATH"));
  BDir.setText(QStringLiteral("..."));
  PathLayout.addWidget(&Label2);
  PathLayout.addWidget(&EdPATH, 1);
  PathLayout.addWidget(&BDir);
  // Replaces the edit's built-in menu with PopupMenu1, popped up by the handler connected below.
  EdPATH.setContextMenuPolicy(Qt::CustomContextMenu);

  GroupDATABASENAME.setTitle(QStringLiteral(" SERVER section "));
  Label3.setText(QStringLiteral("Port:"));
  // Only digits, the empty text included, pass the validator; the range is checked in BApplyClick.
  EDDSPORT.setValidator(&PortDigits);
  EDDSPORT.setMaxLength(17);
  // Shown until FormShow reads the INI file.
  EDDSPORT.setText(QStringLiteral("0"));
  PortLayout.addWidget(&Label3);
  PortLayout.addWidget(&EDDSPORT);
  PortLayout.addStretch();

  BOpen.setText(QStringLiteral("Open INI file"));
  BDefault.setText(QStringLiteral("Default INI file"));
  BApply.setText(QStringLiteral("Save"));
  Panel1Layout.setContentsMargins(0, 0, 0, 0);
  Panel1Layout.addWidget(&BOpen);
  Panel1Layout.addWidget(&BDefault);
  Panel1Layout.addStretch();
  Panel1Layout.addWidget(&BApply);

  ConfigLayout.addWidget(&STIniFile);
  ConfigLayout.addWidget(&GroupSQLCMDPATH);
  ConfigLayout.addWidget(&GroupDATABASENAME);
  ConfigLayout.addStretch();
  ConfigLayout.addWidget(&Panel1);

  // Pairs each action with its label in menu order for the loop below.
  const struct {
    QAction& action;
    const char* text;
  } entries[] = {{Undo1, "Undo"},
                 {Cut1, "Cut"},
                 {Copy1, "Copy"},
                 {Paste1, "Paste"},
                 {SelectALL1, "Select ALL"},
                 {Openfolder1, "Open folder in Explorer"}};
  for (const auto& entry : entries) {
    entry.action.setText(QString::fromLatin1(entry.text));
    PopupMenu1.addAction(&entry.action);
  }
  connect(&Undo1, &QAction::triggered, &EdPATH, &QLineEdit::undo);
  connect(&Cut1, &QAction::triggered, &EdPATH, &QLineEdit::cut);
  connect(&Copy1, &QAction::triggered, &EdPATH, &QLineEdit::copy);
  connect(&Paste1, &QAction::triggered, &EdPATH, &QLineEdit::paste);
  connect(&SelectALL1, &QAction::triggered, &EdPATH, &QLineEdit::selectAll);
  connect(&Openfolder1, &QAction::triggered, this, &TFrmTresoriaServerConf::Openfolder1Click);
  // Runs each time the menu opens, so enabled states follow the field's current focus and text.
  connect(&PopupMenu1, &QMenu::aboutToShow, this, &TFrmTresoriaServerConf::PopupMenu1Popup);
  connect(&EdPATH, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1.popup(EdPATH.mapToGlobal(at)); });

  connect(&BOpen, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BOpenClick);
  connect(&BDefault, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BDefaultClick);
  connect(&BApply, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BApplyClick);
  connect(&BDir, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BDirClick);
}

void TFrmTresoriaServerConf::BuildServicePage() {
  LNotRoot.setText(QStringLiteral(
      "Not running as root: the service's state shows, but installing, starting and stopping "
      "it need root."));
  LNotRoot.setWordWrap(true);
  // Shown only when the form was given no root rights.
  LNotRoot.setVisible(!context_.root);
  serviceCauseLabel.setWordWrap(true);
  serviceCauseLabel.setTextFormat(Qt::PlainText);
  // Hidden until ShowStatus finds a cause to show.
  serviceCauseLabel.hide();
  rgServiceStatus.setTitle(QStringLiteral("      TresoriaServerMng сървис състояние      "));
  StatusGroup.setExclusive(true);
  // Each button's id is its index in StatusItems, which SelectStatus relies on.
  for (int item = 0; item < static_cast<int>(StatusItems.size()); ++item) {
    StatusItems[item].setText(configurator::StatusTexts().at(item));
    StatusLayout.addWidget(&StatusItems[item]);
    StatusGroup.addButton(&StatusItems[item], item);
  }
  BStartSrv.setText(QStringLiteral("Start"));
  BStopSrv.setText(QStringLiteral("Stop"));
  BRefresh.setText(QStringLiteral("Refresh"));
  BInstall.setText(QStringLiteral("Install"));
  BUninstall.setText(QStringLiteral("Uninstall"));
  Panel2Layout.setContentsMargins(0, 0, 0, 0);
  Panel2Layout.addWidget(&BStartSrv);
  Panel2Layout.addWidget(&BStopSrv);
  Panel2Layout.addWidget(&BRefresh);
  Panel2Layout.addStretch();
  Panel2Layout.addWidget(&BInstall);
  Panel2Layout.addWidget(&BUninstall);
  ServiceLayout.addWidget(&LNotRoot);
  ServiceLayout.addWidget(&serviceCauseLabel);
  ServiceLayout.addWidget(&rgServiceStatus, 1);
  ServiceLayout.addWidget(&Panel2);

  // buttonClicked comes only from user clicks, not from setChecked, so ShowStatus does not trigger
  // it.
  connect(&StatusGroup, &QButtonGroup::buttonClicked, this,
          &TFrmTresoriaServerConf::rgServiceStatusClick);
  connect(&BRefresh, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BRefreshClick);
  connect(&BStartSrv, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BStartSrvClick);
  connect(&BStopSrv, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BStopSrvClick);
  connect(&BInstall, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BInstallClick);
  connect(&BUninstall, &QPushButton::clicked, this, &TFrmTresoriaServerConf::BUninstallClick);
}

void TFrmTresoriaServerConf::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring a minimized window; shown_
  // limits centering and loading to the first show.
  if (event->spontaneous() || shown_) {
    return;
  }
  shown_ = true;
  // Without a primary screen the form stays where it was placed.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  FormShow();
}

void TFrmTresoriaServerConf::FormShow() {
  // The file is looked up from the program's own folder, with kNewIniFileName passed along as the
  // name.
  IniFileName =
      FindServerIniFile(context_.folder, QString::fromLatin1(configurator::kNewIniFileName));
  ServerExeName = QDir(context_.folder).filePath(QStringLiteral("TresoriaServer"));
  STIniFile.setText(QStringLiteral("INI файл: ") + IniFileName);
  // Overwrites both fields, so anything typed before the first show is lost.
  ReadIni(IniFileName);
}

void TFrmTresoriaServerConf::ReadIni(const QString& FileName) {
  const configurator::IniValues values = configurator::ReadIniValues(FileName);
  EdPATH.setText(values.databasePath);
  EDDSPORT.setText(values.port);
}

void TFrmTresoriaServerConf::WriteIni(const QString& FileName) {
  configurator::WriteIniValues(FileName, EdPATH.text(), EDDSPORT.text());
}

// The port is checked before the question: a yes to a save that cannot
// happen would be asked for nothing.
void TFrmTresoriaServerConf::BApplyClick() {
  const QString port = EDDSPORT.text().trimmed();
  // An empty port passes; only a non-empty one must pass InvalidPort.
  if (!port.isEmpty() && configurator::InvalidPort(port)) {
    context_.dialogs.error(this, QStringLiteral("Invalid port."));
    EDDSPORT.setFocus();
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are you sure?"), true)) {
    return;
  }
  // FileError is caught first so only file failures get the root hint; other Error types show
  // their text alone.
  try {
    WriteIni(IniFileName);
  } catch (const FileError& error) {
    context_.dialogs.error(this, error.text() + (context_.root ? QString() : kNeedsRoot));
    return;
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Changes saved successfully."));
}

// Only the fields change; nothing is written until BApplyClick.
void TFrmTresoriaServerConf::BDefaultClick() {
  EdPATH.setText(QString::fromLatin1(kDefaultDatabasePath));
  EDDSPORT.setText(QString::number(kDefaultPort));
}

void TFrmTresoriaServerConf::BOpenClick() {
  // The dialog starts in the current INI file's folder with "TresoriaServer" as the suggested
  // name; cancelling changes nothing.
  const QString chosen = context_.dialogs.openFile(
      this, BOpen.text(),
      QDir(QFileInfo(IniFileName).absolutePath()).filePath(QStringLiteral("TresoriaServer")),
      QStringLiteral("INI file (*.ini *.INI)"));
  if (chosen.isEmpty()) {
    return;
  }
  IniFileName = chosen;
  STIniFile.setText(QStringLiteral("INI file: ") + IniFileName);
  ReadIni(IniFileName);
}

void TFrmTresoriaServerConf::BDirClick() {
  const QString folder = QFileInfo(EdPATH.text()).absolutePath();
  const QString chosen =
      context_.dialogs.pickFile(this, QStringLiteral("Tresoria Database"), folder + u'/',
                                QStringLiteral("Tresoria Database (*.DB3 *.db3)"));
  if (!chosen.isEmpty()) {
    // The chosen file is stored as an absolute path.
    EdPATH.setText(QFileInfo(chosen).absoluteFilePath());
  }
}

// Undo and Paste need focus; Cut, Copy, Select ALL and the folder action also need text in the
// field.
void TFrmTresoriaServerConf::PopupMenu1Popup() {
  const bool focused = EdPATH.hasFocus();
  const bool hasText = !EdPATH.text().isEmpty();
  Undo1.setEnabled(focused);
  Paste1.setEnabled(focused);
  for (QAction* needsText : {&Cut1, &Copy1, &SelectALL1, &Openfolder1}) {
    needsText->setEnabled(focused && hasText);
  }
}

void TFrmTresoriaServerConf::Openfolder1Click() {
  if (!EdPATH.text().isEmpty()) {
    // Opens the folder holding the database file, and nothing when the field is empty.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(EdPATH.text()).absolutePath()));
  }
}

void TFrmTresoriaServerConf::SelectStatus(int item) {
  if (item < 0) {
    // An exclusive group keeps one button checked; none may be.
    StatusGroup.setExclusive(false);
    for (QRadioButton& button : StatusItems) {
      button.setChecked(false);
    }
    StatusGroup.setExclusive(true);
    return;
  }
  // std::array::at throws std::out_of_range for an item past the last button.
  StatusItems.at(item).setChecked(true);
}

ServiceState TFrmTresoriaServerConf::ShowStatus() {
  const ServiceState state = context_.systemd.status(ServiceUnit());
  const std::optional<int> item = configurator::StatusItem(state);
  // A state with no item leaves the previous selection as it was.
  if (item) {
    SelectStatus(*item);
  }
  const QString cause = configurator::StateCause(state);
  serviceCauseLabel.setText(cause);
  serviceCauseLabel.setVisible(!cause.isEmpty());
  return state;
}

// The state read after the refusal says why, when it can.
void TFrmTresoriaServerConf::ShowRefusal(const QString& failed) {
  // The message joins the failed text, kFailedTail, the cause on its own line when there is one,
  // and kNeedsRoot when not root.
  const QString cause = configurator::StateCause(ShowStatus());
  context_.dialogs.error(this, failed + kFailedTail +
                                   (cause.isEmpty() ? QString() : QStringLiteral("\n\r") + cause) +
                                   (context_.root ? QString() : kNeedsRoot));
}

void TFrmTresoriaServerConf::TabServiceShow() {
  ShowStatus();
}

// A click shows nothing new: the selection snaps back to the real state.
void TFrmTresoriaServerConf::rgServiceStatusClick() {
  ShowStatus();
}

void TFrmTresoriaServerConf::BRefreshClick() {
  ShowStatus();
}

void TFrmTresoriaServerConf::BStartSrvClick() {
  try {
    // Only SystemdError becomes a message; other exceptions leave the handler.
    context_.systemd.start(ServiceUnit());
  } catch (const SystemdError&) {
    ShowRefusal(QStringLiteral("Failed to start TresoriaServerMng service!"));
    return;
  }
  ShowStatus();
}

void TFrmTresoriaServerConf::BStopSrvClick() {
  try {
    context_.systemd.stop(ServiceUnit());
  } catch (const SystemdError&) {
    ShowRefusal(QStringLiteral("Failed to stop TresoriaServerMng service!"));
    return;
  }
  ShowStatus();
}

void TFrmTresoriaServerConf::BInstallClick() {
  RunServerProgram(QStringLiteral("install"));
}

void TFrmTresoriaServerConf::BUninstallClick() {
  RunServerProgram(QStringLiteral("uninstall"));
}

// The server program registers or removes its service itself and says how it
// went; here its words are shown once it ends, and nobody waits for it.
void TFrmTresoriaServerConf::RunServerProgram(const QString& switchName) {
  // Copied so the error handler keeps the program even if ServerExeName changes later.
  const QString program = ServerExeName;
  const QString commandLine = configurator::CommandLine(program, switchName);
  // The unique_ptr owns the process until start; then the form, its parent, keeps it until
  // deleteLater.
  auto process = std::make_unique<QProcess>(this);
  QProcess* started = process.get();
  // Merged channels let readAll collect normal and error output together.
  started->setProcessChannelMode(QProcess::MergedChannels);
  connect(started, &QProcess::errorOccurred, this,
          [this, started, program, commandLine](QProcess::ProcessError error) {
            // Only a failed start is handled here, since finished is not emitted for it; crashes
            // arrive in finished.
            if (error == QProcess::FailedToStart) {
              context_.dialogs.error(
                  this, configurator::CodeWinExecParse(configurator::StartFailureCode(program)) +
                            QStringLiteral("\n\r") + commandLine);
              started->deleteLater();
            }
          });
  connect(started, &QProcess::finished, this,
          [this, started](int code, QProcess::ExitStatus status) {
            const QString said = QString::fromLocal8Bit(started->readAll()).trimmed();
            if (status == QProcess::NormalExit && code == 0) {
              if (!said.isEmpty()) {
                context_.dialogs.information(this, said);
              }
            } else {
              // When the program printed nothing, the process error string is shown.
              context_.dialogs.error(this, said.isEmpty() ? started->errorString() : said);
            }
            started->deleteLater();
            ShowStatus();
          });
  // The switch is passed as "/install" or "/uninstall".
  started->start(program, {QLatin1Char('/') + switchName});
  process.release();  // this window's child until it ends
  // Read at once, before the program ends; the finished handler reads it again.
  ShowStatus();
}

}  // namespace tresoria
