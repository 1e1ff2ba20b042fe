/*
 * Runs the configurator's window. The constructor builds a configuration page and a service page
 * from member controls and wires their signals. The first show picks the server layout, sets
 * iniFileName, defaultDatabasePath and serverProgram, and fills the fields from the INI file.
 * Saving checks port and bind address, asks for confirmation, then writes the same file. The
 * service page reads the unit's state through context_.systemd after every action and mirrors it
 * in the radio buttons, while install and uninstall launch the server program without waiting for
 * it; every message goes through context_.dialogs.
 */
#include "configurator/ConfiguratorWindow.h"

#include "common/Error.h"
#include "configurator/core/ConfiguratorIni.h"
#include "configurator/core/ServiceControl.h"
#include "dialogs/Dialogs.h"
#include "ini/ServerIni.h"
#include "ini/ServerLayout.h"
#include "systemd/SystemdAccess.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <memory>
#include <utility>

namespace tresoria {

namespace {

// Follows the failed action's text in every start or stop refusal, before any cause read from
// systemd.
const QString kFailedTail = QStringLiteral("\n\rCheck if it is installed!");
// Appended only when context_.root is false: to a file error on save and to every service refusal.
const QString kNeedsRoot =
    QStringLiteral("\n\rTresoriaServerConf is not running as root, which this needs.");

// Every systemd call on the service page names the unit through this, so all of them act on one
// unit.
QString ServiceUnit() {
  return QString::fromLatin1(kServerUnitName);
}

}  // namespace

// Both pages are built before they are added as tabs, so each tab already holds its finished
// layout.
ConfiguratorWindow::ConfiguratorWindow(ConfiguratorContext context) : context_(std::move(context)) {
  // Tests find the private controls by their members' names.
  const std::pair<QObject*, const char*> named[] = {
      {&pageTabs, "pageTabs"},
      {&configurationPage, "configurationPage"},
      {&iniFileLabel, "iniFileLabel"},
      {&pathEdit, "pathEdit"},
      {&chooseDatabaseButton, "chooseDatabaseButton"},
      {&portEdit, "portEdit"},
      {&bindAddressEdit, "bindAddressEdit"},
      {&openIniButton, "openIniButton"},
      {&defaultsButton, "defaultsButton"},
      {&saveButton, "saveButton"},
      {&pathMenu, "pathMenu"},
      {&openFolderAction, "openFolderAction"},
      {&servicePage, "servicePage"},
      {&notRootLabel, "notRootLabel"},
      {&serviceCauseLabel, "serviceCauseLabel"},
      {&statusGroupBox, "statusGroupBox"},
      {&statusGroup, "statusGroup"},
      {&startButton, "startButton"},
      {&stopButton, "stopButton"},
      {&refreshButton, "refreshButton"},
      {&installButton, "installButton"},
      {&uninstallButton, "uninstallButton"},
  };
  // Each control's objectName becomes its member name, the key tests look it up by.
  for (const auto& [control, name] : named) {
    control->setObjectName(QString::fromLatin1(name));
  }
  setWindowTitle(QStringLiteral("TresoriaServer configurator"));
  QFont font(QStringLiteral("Segoe UI"));
  // Set on the window, so every control inherits the 11-pixel size unless it sets its own.
  font.setPixelSize(11);
  setFont(font);
  setCentralWidget(&pageTabs);
  buildConfigurationPage();
  buildServicePage();
  pageTabs.addTab(&configurationPage, QStringLiteral("Configuration"));
  pageTabs.addTab(&servicePage, QStringLiteral("Service"));
  pageTabs.setCurrentWidget(&configurationPage);
  // The service state is read when its tab becomes current, not on a timer; staying on the tab
  // shows a state that may be old until Refresh.
  connect(&pageTabs, &QTabWidget::currentChanged, this, [this] {
    if (pageTabs.currentWidget() == &servicePage) {
      showServicePage();
    }
  });
  resize(653, 186);
}

void ConfiguratorWindow::buildConfigurationPage() {
  iniFileLabel.setAlignment(Qt::AlignCenter);
  QFont bold = iniFileLabel.font();
  bold.setBold(true);
  iniFileLabel.setFont(bold);
  // Plain text, so an INI path containing markup characters shows as typed.
  iniFileLabel.setTextFormat(Qt::PlainText);

  pathGroup.setTitle(QStringLiteral(" DATABASEPATH section "));
  pathLabel.setText(QStringLiteral("PATH"));
  chooseDatabaseButton.setText(QStringLiteral("..."));
  pathLayout.addWidget(&pathLabel);
  pathLayout.addWidget(&pathEdit, 1);
  pathLayout.addWidget(&chooseDatabaseButton);
  // Replaces the line edit's built-in menu with pathMenu, which the handler connected below pops
  // up.
  pathEdit.setContextMenuPolicy(Qt::CustomContextMenu);

  portGroup.setTitle(QStringLiteral(" SERVER section "));
  portLabel.setText(QStringLiteral("Port:"));
  // The validator admits only digits, the empty text included; the port's range is checked later,
  // in save.
  portEdit.setValidator(&portDigits);
  portEdit.setMaxLength(17);
  // Shown until onShow reads the INI file and overwrites it.
  portEdit.setText(QStringLiteral("0"));
  portLayout.addWidget(&portLabel);
  portLayout.addWidget(&portEdit);
  bindAddressLabel.setText(QStringLiteral("Bind address:"));
  bindAddressEdit.setPlaceholderText(QStringLiteral("every address"));
  bindAddressEdit.setToolTip(
      QStringLiteral("BINDADDRESS: the one IP address the server listens on; empty for all"));
  portLayout.addSpacing(12);
  portLayout.addWidget(&bindAddressLabel);
  portLayout.addWidget(&bindAddressEdit);
  portLayout.addStretch();

  openIniButton.setText(QStringLiteral("Open INI file"));
  defaultsButton.setText(QStringLiteral("Default INI file"));
  saveButton.setText(QStringLiteral("Save"));
  configurationBarLayout.setContentsMargins(0, 0, 0, 0);
  configurationBarLayout.addWidget(&openIniButton);
  configurationBarLayout.addWidget(&defaultsButton);
  configurationBarLayout.addStretch();
  configurationBarLayout.addWidget(&saveButton);

  configurationLayout.addWidget(&iniFileLabel);
  configurationLayout.addWidget(&pathGroup);
  configurationLayout.addWidget(&portGroup);
  configurationLayout.addStretch();
  configurationLayout.addWidget(&configurationBar);

  // Pairs each action with its label in menu order; the loop below names them and adds them to
  // pathMenu.
  const struct {
    QAction& action;
    const char* text;
  } entries[] = {{undoAction, "Undo"},
                 {cutAction, "Cut"},
                 {copyAction, "Copy"},
                 {pasteAction, "Paste"},
                 {selectAllAction, "Select ALL"},
                 {openFolderAction, "Open folder in Explorer"}};
  for (const auto& entry : entries) {
    entry.action.setText(QString::fromLatin1(entry.text));
    pathMenu.addAction(&entry.action);
  }
  connect(&undoAction, &QAction::triggered, &pathEdit, &QLineEdit::undo);
  connect(&cutAction, &QAction::triggered, &pathEdit, &QLineEdit::cut);
  connect(&copyAction, &QAction::triggered, &pathEdit, &QLineEdit::copy);
  connect(&pasteAction, &QAction::triggered, &pathEdit, &QLineEdit::paste);
  connect(&selectAllAction, &QAction::triggered, &pathEdit, &QLineEdit::selectAll);
  connect(&openFolderAction, &QAction::triggered, this, &ConfiguratorWindow::openFolder);
  // Runs each time the menu opens, so the enabled states follow the field's current focus and
  // text.
  connect(&pathMenu, &QMenu::aboutToShow, this, &ConfiguratorWindow::preparePathMenu);
  connect(&pathEdit, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pathMenu.popup(pathEdit.mapToGlobal(at)); });

  connect(&openIniButton, &QPushButton::clicked, this, &ConfiguratorWindow::openIniFile);
  connect(&defaultsButton, &QPushButton::clicked, this, &ConfiguratorWindow::fillDefaults);
  connect(&saveButton, &QPushButton::clicked, this, &ConfiguratorWindow::save);
  connect(&chooseDatabaseButton, &QPushButton::clicked, this, &ConfiguratorWindow::chooseDatabase);
}

void ConfiguratorWindow::buildServicePage() {
  notRootLabel.setText(QStringLiteral(
      "Not running as root: the service's state shows, but installing, starting and stopping "
      "it need root."));
  notRootLabel.setWordWrap(true);
  // The warning shows only when the window was given no root rights.
  notRootLabel.setVisible(!context_.root);
  serviceCauseLabel.setWordWrap(true);
  serviceCauseLabel.setTextFormat(Qt::PlainText);
  // Stays hidden until showStatus finds a cause to show.
  serviceCauseLabel.hide();
  statusGroupBox.setTitle(QStringLiteral("      TresoriaServerMng сървис състояние      "));
  statusGroup.setExclusive(true);
  // Each button's id equals its index in statusButtons, which selectStatus and selectedStatus rely
  // on.
  for (int item = 0; item < static_cast<int>(statusButtons.size()); ++item) {
    statusButtons[item].setText(configurator::StatusTexts().at(item));
    statusLayout.addWidget(&statusButtons[item]);
    statusGroup.addButton(&statusButtons[item], item);
  }
  startButton.setText(QStringLiteral("Start"));
  stopButton.setText(QStringLiteral("Stop"));
  refreshButton.setText(QStringLiteral("Refresh"));
  installButton.setText(QStringLiteral("Install"));
  uninstallButton.setText(QStringLiteral("Uninstall"));
  serviceBarLayout.setContentsMargins(0, 0, 0, 0);
  serviceBarLayout.addWidget(&startButton);
  serviceBarLayout.addWidget(&stopButton);
  serviceBarLayout.addWidget(&refreshButton);
  serviceBarLayout.addStretch();
  serviceBarLayout.addWidget(&installButton);
  serviceBarLayout.addWidget(&uninstallButton);
  serviceLayout.addWidget(&notRootLabel);
  serviceLayout.addWidget(&serviceCauseLabel);
  serviceLayout.addWidget(&statusGroupBox, 1);
  serviceLayout.addWidget(&serviceBar);

  // buttonClicked comes from user clicks only, not from setChecked, so showStatus calling
  // selectStatus does not loop back here.
  connect(&statusGroup, &QButtonGroup::buttonClicked, this, &ConfiguratorWindow::statusClicked);
  connect(&refreshButton, &QPushButton::clicked, this, &ConfiguratorWindow::refresh);
  connect(&startButton, &QPushButton::clicked, this, &ConfiguratorWindow::startService);
  connect(&stopButton, &QPushButton::clicked, this, &ConfiguratorWindow::stopService);
  connect(&installButton, &QPushButton::clicked, this, &ConfiguratorWindow::installService);
  connect(&uninstallButton, &QPushButton::clicked, this, &ConfiguratorWindow::uninstallService);
}

void ConfiguratorWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimized window is restored;
  // shown_ lets centering and reading happen on the first show only.
  if (event->spontaneous() || shown_) {
    return;
  }
  shown_ = true;
  // Without a primary screen the window stays where it was placed.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  onShow();
}

void ConfiguratorWindow::onShow() {
  // The server beside it reads the same file.
  const ServerLayout layout = ChooseServerLayout(context_.folder, context_.system);
  iniFileName = layout.iniPath;
  // The default database path follows the layout: one constant for an installed server, another
  // otherwise.
  defaultDatabasePath = QString::fromLatin1(layout.installed ? kInstalledDatabasePath
                                                             : configurator::kDefaultDatabasePath);
  // The server program is looked for in the configurator's own folder, whatever layout was chosen.
  serverProgram = QDir(context_.folder).filePath(QStringLiteral("TresoriaServer"));
  iniFileLabel.setText(QStringLiteral("INI файл: ") + iniFileName);
  // Overwrites the three fields, so anything typed before the first show is lost.
  readIni(iniFileName);
}

void ConfiguratorWindow::readIni(const QString& FileName) {
  // defaultDatabasePath is passed along, so onShow must set it before this runs.
  const configurator::IniValues values = configurator::ReadIniValues(FileName, defaultDatabasePath);
  pathEdit.setText(values.databasePath);
  portEdit.setText(values.port);
  bindAddressEdit.setText(values.bindAddress);
}

void ConfiguratorWindow::writeIni(const QString& FileName) {
  configurator::WriteIniValues(FileName, pathEdit.text(), portEdit.text(), bindAddressEdit.text());
}

// The port is checked before the question: a yes to a save that cannot
// happen would be asked for nothing.
void ConfiguratorWindow::save() {
  // An empty port is let through; only a non-empty one has to pass InvalidPort.
  const QString port = portEdit.text().trimmed();
  if (!port.isEmpty() && configurator::InvalidPort(port)) {
    context_.dialogs.error(this, QStringLiteral("Invalid port."));
    portEdit.setFocus();
    return;
  }
  const QString address = bindAddressEdit.text().trimmed();
  // Same rule for the address: empty passes, anything else must satisfy IsBindAddress.
  if (!address.isEmpty() && !IsBindAddress(address)) {
    context_.dialogs.error(this, QStringLiteral("Invalid bind address."));
    bindAddressEdit.setFocus();
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are you sure?"), true)) {
    return;
  }
  // FileError is caught first so only file failures get the root hint; any other Error shows its
  // text alone.
  try {
    writeIni(iniFileName);
  } catch (const FileError& error) {
    context_.dialogs.error(this, error.text() + (context_.root ? QString() : kNeedsRoot));
    return;
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Changes saved successfully."));
}

// Only the fields change; nothing reaches the file until save.
void ConfiguratorWindow::fillDefaults() {
  pathEdit.setText(defaultDatabasePath);
  portEdit.setText(QString::number(kDefaultPort));
  // An empty bind address means every address, as the field's tooltip says.
  bindAddressEdit.clear();
}

void ConfiguratorWindow::openIniFile() {
  // The dialog starts in the current INI file's folder with "TresoriaServer" as the suggested
  // name.
  const QString chosen = context_.dialogs.openFile(
      this, openIniButton.text(),
      QDir(QFileInfo(iniFileName).absolutePath()).filePath(QStringLiteral("TresoriaServer")),
      QStringLiteral("INI file (*.ini *.INI)"));
  // A cancelled dialog returns empty and leaves file name, label and fields as they were.
  if (chosen.isEmpty()) {
    return;
  }
  iniFileName = chosen;
  iniFileLabel.setText(QStringLiteral("INI file: ") + iniFileName);
  readIni(iniFileName);
}

void ConfiguratorWindow::chooseDatabase() {
  const QString folder = QFileInfo(pathEdit.text()).absolutePath();
  const QString chosen =
      context_.dialogs.pickFile(this, QStringLiteral("Tresoria Database"), folder + u'/',
                                QStringLiteral("Tresoria Database (*.DB3 *.db3)"));
  if (!chosen.isEmpty()) {
    // The chosen file is stored as an absolute path.
    pathEdit.setText(QFileInfo(chosen).absoluteFilePath());
  }
}

// Undo and Paste need only focus; Cut, Copy, Select ALL and the folder action also need text.
// Example: a focused empty field enables just Undo and Paste.
void ConfiguratorWindow::preparePathMenu() {
  const bool focused = pathEdit.hasFocus();
  const bool hasText = !pathEdit.text().isEmpty();
  undoAction.setEnabled(focused);
  pasteAction.setEnabled(focused);
  for (QAction* needsText : {&cutAction, &copyAction, &selectAllAction, &openFolderAction}) {
    needsText->setEnabled(focused && hasText);
  }
}

void ConfiguratorWindow::openFolder() {
  if (!pathEdit.text().isEmpty()) {
    // Opens the folder that holds the database file, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(pathEdit.text()).absolutePath()));
  }
}

void ConfiguratorWindow::selectStatus(int item) {
  if (item < 0) {
    // An exclusive group keeps one button checked; none may be.
    statusGroup.setExclusive(false);
    for (QRadioButton& button : statusButtons) {
      button.setChecked(false);
    }
    statusGroup.setExclusive(true);
    return;
  }
  // std::array::at throws std::out_of_range for an item of 7 or more.
  statusButtons.at(item).setChecked(true);
}

ServiceState ConfiguratorWindow::showStatus() {
  const ServiceState state = context_.systemd.status(ServiceUnit());
  const std::optional<int> item = configurator::StatusItem(state);
  // When the state maps to no item, the previous selection stays as it was.
  if (item) {
    selectStatus(*item);
  }
  const QString cause = configurator::StateCause(state);
  serviceCauseLabel.setText(cause);
  serviceCauseLabel.setVisible(!cause.isEmpty());
  return state;
}

// The state read after the refusal says why, when it can.
void ConfiguratorWindow::showRefusal(const QString& failed) {
  // Example: a refused start with a cause and no root reads the failed text, kFailedTail, the
  // cause on its own line, then kNeedsRoot.
  const QString cause = configurator::StateCause(showStatus());
  context_.dialogs.error(this, failed + kFailedTail +
                                   (cause.isEmpty() ? QString() : QStringLiteral("\n\r") + cause) +
                                   (context_.root ? QString() : kNeedsRoot));
}

void ConfiguratorWindow::showServicePage() {
  showStatus();
}

// A click shows nothing new: the selection snaps back to the real state.
void ConfiguratorWindow::statusClicked() {
  showStatus();
}

void ConfiguratorWindow::refresh() {
  showStatus();
}

void ConfiguratorWindow::startService() {
  try {
    // Only SystemdError is turned into a message; any other exception leaves this handler.
    context_.systemd.start(ServiceUnit());
  } catch (const SystemdError&) {
    showRefusal(QStringLiteral("Failed to start TresoriaServerMng service!"));
    return;
  }
  // The state is read again so the buttons show what the start did.
  showStatus();
}

void ConfiguratorWindow::stopService() {
  try {
    context_.systemd.stop(ServiceUnit());
  } catch (const SystemdError&) {
    showRefusal(QStringLiteral("Failed to stop TresoriaServerMng service!"));
    return;
  }
  showStatus();
}

void ConfiguratorWindow::installService() {
  runServerProgram(QStringLiteral("install"));
}

void ConfiguratorWindow::uninstallService() {
  runServerProgram(QStringLiteral("uninstall"));
}

// The server program registers or removes its service itself and says how it
// went; here its words are shown once it ends, and nobody waits for it.
void ConfiguratorWindow::runServerProgram(const QString& switchName) {
  // Copied so the error handler keeps the program even if serverProgram changes later.
  const QString program = serverProgram;
  const QString commandLine = configurator::CommandLine(program, switchName);
  // The unique_ptr owns the process until start is called; after that the window, its parent,
  // keeps it until deleteLater.
  auto process = std::make_unique<QProcess>(this);
  QProcess* started = process.get();
  // Merged channels let readAll return the program's normal and error output together.
  started->setProcessChannelMode(QProcess::MergedChannels);
  connect(started, &QProcess::errorOccurred, this,
          [this, started, program, commandLine](QProcess::ProcessError error) {
            // Only a failed start is handled here, since finished is not emitted for it; a crash
            // reaches finished with CrashExit.
            if (error == QProcess::FailedToStart) {
              context_.dialogs.error(
                  this, configurator::StartFailureText(configurator::StartFailureCode(program)) +
                            QStringLiteral("\n\r") + commandLine);
              started->deleteLater();
            }
          });
  connect(started, &QProcess::finished, this,
          [this, started](int code, QProcess::ExitStatus status) {
            // Decoded with the local 8-bit encoding, trimmed of surrounding whitespace.
            const QString said = QString::fromLocal8Bit(started->readAll()).trimmed();
            if (status == QProcess::NormalExit && code == 0) {
              if (!said.isEmpty()) {
                context_.dialogs.information(this, said);
              }
            } else {
              // A failure that printed nothing shows the process error string instead.
              context_.dialogs.error(this, said.isEmpty() ? started->errorString() : said);
            }
            started->deleteLater();
            showStatus();
          });
  // The switch is passed as "/install" or "/uninstall".
  started->start(program, {QLatin1Char('/') + switchName});
  process.release();  // this window's child until it ends
  // Read at once, before the program ends; the finished handler reads the state again when it
  // does.
  showStatus();
}

}  // namespace tresoria
