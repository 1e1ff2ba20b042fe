/*
 * Edits one computer on three pages: the machine's twelve single-line fields with notes, a list of
 * IP entries, and a list of accounts. Both lists are TextRowsModels edited in memory. Confirm
 * appends the typed fields as a row, or replaces the current row after a double-click has loaded
 * it into the fields; delete removes a row. Nothing reaches the database until Save, which writes
 * the fields and both lists together. Each showing clears everything, loads the record for Edit or
 * Copy, and snapshots fields and lists so reject can ask before changes are discarded; every close
 * emits closed.
 */
#include "UEditComputer.h"

#include "AndroidFunctions.h"
#include "ComputerRecord.h"
#include "Database.h"
#include "DatabaseSession.h"
#include "Dialogs.h"
#include "EditRecord.h"
#include "FormHelpers.h"
#include "Icons.h"
#include "SecretClipboard.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>
#include <memory>
#include <vector>

namespace tresoria {

namespace {

// Captions and input limits of the computer's single-line fields.
constexpr std::array<std::pair<const char*, int>, 12> kComputerFields{{{"Name:", 200},
                                                                       {"Host:", 400},
                                                                       {"M. Board:", 500},
                                                                       {"CPU:", 500},
                                                                       {"Ram:", 500},
                                                                       {"Vga:", 500},
                                                                       {"Vga2:", 500},
                                                                       {"SSD:", 500},
                                                                       {"HDD:", 500},
                                                                       {"LAN:", 500},
                                                                       {"WiFi:", 500},
                                                                       {"OS:", 500}}};

// Shown when Save, or either Confirm, finds nothing entered.
const QString kNothingEntered = QStringLiteral("You did n\u043Et enter anything!");

// Adds a captioned field; the layout's widget owns the caption.
void AddRow(QGridLayout& grid, const QString& caption, QWidget& field, const QFont& font) {
  // Each call adds a new row below those already in the grid, so the order of calls is the
  // top-to-bottom order of the fields.
  const int row = grid.rowCount();
  auto label = std::make_unique<QLabel>(caption);
  label->setFont(font);
  field.setFont(font);
  // addWidget reparents the caption to the grid's widget, which then owns and deletes it; release
  // hands over ownership to match. Multi-line fields get a top-aligned caption.
  grid.addWidget(label.release(), row, 0,
                 qobject_cast<QPlainTextEdit*>(&field) ? Qt::AlignTop : Qt::AlignVCenter);
  grid.addWidget(&field, row, 1);
}

// The wide columns are 40 characters wide; the others follow their header and
// texts, so that neither is cut.
void SetUpList(QTableView& grid, TextRowsModel& model, std::initializer_list<int> wideColumns) {
  grid.setModel(&model);
  // Read-only, with single whole-row selection: rows change only through the fields, Confirm and
  // delete.
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.setSelectionMode(QAbstractItemView::SingleSelection);
  grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // For example, an average character width of 7 pixels gives 280 pixels for each wide column.
  const int forty = grid.fontMetrics().averageCharWidth() * 40;
  std::vector<int> narrow;
  for (int column = 0; column < model.columnCount(); ++column) {
    if (std::find(wideColumns.begin(), wideColumns.end(), column) != wideColumns.end()) {
      grid.setColumnWidth(column, forty);
    } else {
      narrow.push_back(column);
    }
  }
  // narrow is copied into the lambda, so it outlives this function. The grid is the context of
  // each connection, so the connections end when the grid is destroyed.
  const auto fit = [&grid, narrow] {
    for (const int column : narrow) {
      grid.resizeColumnToContents(column);
    }
  };
  fit();
  // Refits the narrow columns whenever rows are reset, added or changed, so a longer text is not
  // cut.
  QObject::connect(&model, &QAbstractItemModel::modelReset, &grid, fit);
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &grid, fit);
  QObject::connect(&model, &QAbstractItemModel::dataChanged, &grid, fit);
}

// Returns -1 when no row is current, which callers treat as no selection.
int CurrentRow(const QTableView& grid) {
  return grid.currentIndex().isValid() ? grid.currentIndex().row() : -1;
}

}  // namespace

TFrmEditComputer::TFrmEditComputer(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("Edit"));
  resize(745, 634);
  QFont fieldFont = font();
  fieldFont.setPixelSize(15);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

  PageControl1.addTab(&TabPC, QStringLiteral("Computer"));
  PageControl1.addTab(&TabPCIP, QStringLiteral("IP Address"));
  PageControl1.addTab(&TabPCWeb, QStringLiteral("Account"));
  Layout.addWidget(&PageControl1);

  // The edits and kComputerFields share an index, so the i-th edit gets the i-th caption. The
  // notes follow as the last row, which takes the stretch.
  const std::array<QLineEdit*, 12> edits = ComputerEdits();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    AddRow(PCFieldsLayout, QString::fromLatin1(kComputerFields[i].first), *edits[i], fieldFont);
  }
  AddRow(PCFieldsLayout, QStringLiteral("Notes:"), EdNotes, fieldFont);
  PCFieldsLayout.setRowStretch(PCFieldsLayout.rowCount() - 1, 1);
  TabPCLayout.addWidget(&PCFields, 1);
  TabPCLayout.addWidget(&SpeedButton1);

  for (const auto& [edit, limit] : IPEdits()) {
    edit->setMaxLength(limit);
  }
  AddRow(GroupIPLayout, QStringLiteral("Name:"), EdNameIP, fieldFont);
  AddRow(GroupIPLayout, QStringLiteral("IP Address:"), EdIP, fieldFont);
  AddRow(GroupIPLayout, QStringLiteral("MAC Address:"), EdMAC, fieldFont);
  AddRow(GroupIPLayout, QStringLiteral("Notes:"), EdNotesIP, fieldFont);
  // Confirm goes in a new row under the notes, right-aligned in the field column.
  GroupIPLayout.addWidget(&ConfPCIP, GroupIPLayout.rowCount(), 1, Qt::AlignRight);
  // Columns 0 and 3 of the IP list are 40 characters wide; the other columns fit their contents.
  SetUpList(GridIP, kbmCOMPUTERIP, {0, 3});
  SetUpIconButton(SBDelete, Icon::Delete, QStringLiteral("Delete"));
  IPBarLayout.setContentsMargins(0, 0, 0, 0);
  IPBarLayout.addWidget(&SpeedButton2, 1);
  IPBarLayout.addWidget(&SBDelete);
  TabPCIPLayout.addWidget(&GroupIP);
  TabPCIPLayout.addWidget(&GridIP, 1);
  TabPCIPLayout.addWidget(&IPBar);

  for (const auto& [edit, limit] : AccountEdits()) {
    edit->setMaxLength(limit);
  }
  AddRow(GroupWebLayout, QStringLiteral("Name:"), EdNamePCWEB, fieldFont);
  AddRow(GroupWebLayout, QStringLiteral("URL:"), EDURLPC, fieldFont);
  AddRow(GroupWebLayout, QStringLiteral("User:"), EdUser, fieldFont);
  AddRow(GroupWebLayout, QStringLiteral("Password:"), EdPass, fieldFont);
  // Placed at rowCount() - 1, the row the Password AddRow just added. These calls must therefore
  // stay between that AddRow and the Confirm Pass one.
  GroupWebLayout.addWidget(&RevealPass, GroupWebLayout.rowCount() - 1, 2);
  // One eye covers both the password and its confirmation.
  RevealPass.reveal({&EdPass, &EdConfirmPass});
  GroupWebLayout.addWidget(&GeneratePass, GroupWebLayout.rowCount() - 1, 3);
  GeneratePass.fills(EdPass, &EdConfirmPass);
  CopyPass.setIcon(TresoriaIcon(Icon::CopySecret));
  CopyPass.setToolTip(QStringLiteral("Copy Password"));
  CopyPass.setFocusPolicy(Qt::TabFocus);
  GroupWebLayout.addWidget(&CopyPass, GroupWebLayout.rowCount() - 1, 4);
  connect(&CopyPass, &QToolButton::clicked, this,
          [this] { context_.clipboard.copy(EdPass.text()); });
  PassStrength.watch(EdPass, [this] { return QStringList{EdNamePCWEB.text(), EdUser.text()}; });
  AddRow(GroupWebLayout, QStringLiteral("Confirm Pass:"), EdConfirmPass, fieldFont);
  // The strength label sits beside the confirmation, spanning columns 2 and 3.
  GroupWebLayout.addWidget(&PassStrength, GroupWebLayout.rowCount() - 1, 2, 1, 2);
  AddRow(GroupWebLayout, QStringLiteral("Notes:"), EdNotesWeb, fieldFont);
  GroupWebLayout.addWidget(&ConfPCWeb, GroupWebLayout.rowCount(), 1, Qt::AlignRight);
  // Account columns 0 to 4 start 40 characters wide; any further column fits its contents.
  SetUpList(GridWeb, kbmCOMPUTERPASSWORD, {0, 1, 2, 3, 4});
  SetUpIconButton(SBBrowse, Icon::Browse, QStringLiteral("Browse"));
  SetUpIconButton(SBDeleteWeb, Icon::Delete, QStringLiteral("Delete"));
  SetUpIconButton(SavePC, Icon::Save, QStringLiteral("Save"));
  WebBarLayout.setContentsMargins(0, 0, 0, 0);
  WebBarLayout.addWidget(&SBBrowse);
  WebBarLayout.addStretch(1);
  WebBarLayout.addWidget(&SBDeleteWeb);
  WebBarLayout.addWidget(&SavePC);
  TabPCWebLayout.addWidget(&GroupWeb);
  TabPCWebLayout.addWidget(&GridWeb, 1);
  TabPCWebLayout.addWidget(&WebBar);

  for (QPlainTextEdit* memo : {&EdNotes, &EdNotesIP, &EdNotesWeb}) {
    memo->setTabChangesFocus(true);
  }

  connect(&SpeedButton1, &QPushButton::clicked, this, &TFrmEditComputer::SpeedButton1Click);
  connect(&SpeedButton2, &QPushButton::clicked, this, &TFrmEditComputer::SpeedButton2Click);
  connect(&ConfPCIP, &QPushButton::clicked, this, &TFrmEditComputer::ConfPCIPClick);
  connect(&GridIP, &QTableView::doubleClicked, this, &TFrmEditComputer::GridIPDblClick);
  connect(&SBDelete, &QToolButton::clicked, this, &TFrmEditComputer::SBDeleteClick);
  connect(&ConfPCWeb, &QPushButton::clicked, this, &TFrmEditComputer::ConfPCWebClick);
  connect(&GridWeb, &QTableView::doubleClicked, this, &TFrmEditComputer::GridWebDblClick);
  connect(&SBDeleteWeb, &QToolButton::clicked, this, &TFrmEditComputer::SBDeleteWebClick);
  connect(&SBBrowse, &QToolButton::clicked, this, &TFrmEditComputer::SBBrowseClick);
  connect(&SavePC, &QToolButton::clicked, this, &TFrmEditComputer::SavePCClick);
  CopyUserName.setShortcut(Qt::CTRL | Qt::Key_B);
  CopyPassword.setShortcut(Qt::CTRL | Qt::Key_C);
  // With WidgetShortcut, Ctrl+B and Ctrl+C act only while the account list has focus, so Ctrl+C in
  // a field still copies that field's selection. The ActionsContextMenu policy below shows both
  // actions in the list's right-click menu.
  for (QAction* copy : {&CopyUserName, &CopyPassword}) {
    copy->setShortcutContext(Qt::WidgetShortcut);
    GridWeb.addAction(copy);
  }
  GridWeb.setContextMenuPolicy(Qt::ActionsContextMenu);
  LeaveCopyToTheWindow(GridWeb);
  // Columns 2 and 3 of an account row hold the user name and the password, in the order
  // ConfPCWebClick builds rows.
  connect(&CopyUserName, &QAction::triggered, this, [this] { CopyAccountValue(2); });
  connect(&CopyPassword, &QAction::triggered, this, [this] { CopyAccountValue(3); });
  // These buttons are not auto-default, so Enter in a field does not press whichever of them last
  // had focus.
  for (QPushButton* button : {&SpeedButton1, &SpeedButton2, &ConfPCIP, &ConfPCWeb}) {
    button->setAutoDefault(false);
  }
  // The confirmation follows the password directly; the buttons serving the
  // two come after them.
  SetTabChain({&EdNamePCWEB, &EDURLPC, &EdUser, &EdPass, &EdConfirmPass, &RevealPass, &GeneratePass,
               &CopyPass, &EdNotesWeb, &ConfPCWeb});
}

TFrmEditComputer::~TFrmEditComputer() {
  // Removing the pages while members go away must not reach gone controls.
  PageControl1.blockSignals(true);
}

std::array<QLineEdit*, 12> TFrmEditComputer::ComputerEdits() {
  return {&EdName, &EdHost, &EdMB,  &EdCPU, &EdRAM,  &EdVGA,
          &EdVGA2, &EdSSD,  &EdHDD, &EDLan, &EdWiFi, &EdOS};
}

auto TFrmEditComputer::IPEdits() -> std::array<LimitedEdit, 3> {
  // Listed in the order of an IP row's first three values: name, IP, MAC.
  return {{{&EdNameIP, 200}, {&EdIP, 15}, {&EdMAC, 17}}};
}

auto TFrmEditComputer::AccountEdits() -> std::array<LimitedEdit, 5> {
  // Listed in the order of an account row's first four values, with the confirmation last; the
  // confirmation is never stored in a row.
  return {{{&EdNamePCWEB, 200},
           {&EDURLPC, 700},
           {&EdUser, 256},
           {&EdPass, 256},
           {&EdConfirmPass, 256}}};
}

void TFrmEditComputer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, *context_.forms.mainWindow);
    FormShow();
    shown_ = FormState();
  }
}

QStringList TFrmEditComputer::FormState() {
  QStringList state;
  for (const QLineEdit* edit : ComputerEdits()) {
    state << edit->text();
  }
  for (const auto& [edit, limit] : IPEdits()) {
    state << edit->text();
  }
  for (const auto& [edit, limit] : AccountEdits()) {
    state << edit->text();
  }
  for (const LimitedMemo* memo : {&EdNotes, &EdNotesIP, &EdNotesWeb}) {
    state << memo->toPlainText();
  }
  // Each list adds its row count and its rows, so adding, deleting or changing a row also makes
  // reject ask.
  for (const TextRowsModel* list : {&kbmCOMPUTERIP, &kbmCOMPUTERPASSWORD}) {
    state << QString::number(list->rows().size());
    for (const QStringList& row : list->rows()) {
      state << row;
    }
  }
  return state;
}

void TFrmEditComputer::reject() {
  if (FormState() != shown_ &&
      !context_.dialogs.confirm(this, QStringLiteral("Discard changes?"), false)) {
    return;
  }
  QDialog::reject();
}

void TFrmEditComputer::Open(const EditRequest& request) {
  request_ = request;
  exec();
}

void TFrmEditComputer::FormShow() {
  // Clears every field, both lists and both update flags before anything is loaded, so nothing
  // from an earlier opening carries over. Add returns after setting the title and leaves the form
  // blank.
  PageControl1.setCurrentWidget(&TabPC);
  const std::array<QLineEdit*, 12> edits = ComputerEdits();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    ShowWhole(*edits[i], QString(), kComputerFields[i].second);
  }
  for (const auto& [edit, limit] : IPEdits()) {
    ShowWhole(*edit, QString(), limit);
  }
  for (const auto& [edit, limit] : AccountEdits()) {
    ShowWhole(*edit, QString(), limit);
  }
  for (LimitedMemo* memo : {&EdNotes, &EdNotesIP, &EdNotesWeb}) {
    memo->showWhole(QString());
  }
  EdName.setFocus();
  // The password starts masked on every showing.
  RevealPass.startMasked(true);
  kbmCOMPUTERIP.setRows({});
  kbmCOMPUTERPASSWORD.setRows({});
  updIP = updWEB = false;

  switch (request_.action) {
    case EditAction::Edit:
      setWindowTitle(QStringLiteral("Edit Computer"));
      break;
    case EditAction::Copy:
      setWindowTitle(QStringLiteral("Copy Computer"));
      break;
    case EditAction::Add:
      setWindowTitle(QStringLiteral("Add Computer"));
      return;
  }
  const std::optional<std::int64_t> id = request_.id;
  // An Edit or Copy without an id shows the blank form.
  if (!id) {
    return;
  }
  try {
    const ComputerRecord record = LoadComputer(context_.session.connection(), *id);
    for (std::size_t i = 0; i < edits.size(); ++i) {
      // Fields 0 to 11 fill the edits; value(12) gives the notes, or an empty text when the record
      // holds fewer fields.
      ShowWhole(*edits[i], record.fields[static_cast<int>(i)], kComputerFields[i].second);
    }
    EdNotes.showWhole(record.fields.value(12));
    kbmCOMPUTERIP.setRows(record.ips);
    kbmCOMPUTERPASSWORD.setRows(record.accounts);
    // Makes the first row of each list current. With an empty list, index(0,0) is invalid and no
    // row becomes current.
    GridIP.setCurrentIndex(kbmCOMPUTERIP.index(0, 0));
    GridWeb.setCurrentIndex(kbmCOMPUTERPASSWORD.index(0, 0));
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void TFrmEditComputer::SpeedButton1Click() {
  // Moves from the Computer page to the IP page; SpeedButton2 moves on from the IP page to the
  // Account page.
  PageControl1.setCurrentWidget(&TabPCIP);
}

void TFrmEditComputer::SpeedButton2Click() {
  PageControl1.setCurrentWidget(&TabPCWeb);
}

void TFrmEditComputer::ConfPCIPClick() {
  // Notes are not counted: a form with only notes typed is still refused.
  if ((EdNameIP.text() + EdIP.text() + EdMAC.text()).trimmed().isEmpty()) {
    context_.dialogs.error(this, kNothingEntered);
    EdNameIP.setFocus();
    return;
  }
  const QStringList row{EdNameIP.text(), EdIP.text(), EdMAC.text(), EdNotesIP.toPlainText()};
  // Replaces a row only after a double-click loaded it and some row is still current. Otherwise
  // the row is appended and the new last row becomes current.
  if (updIP && CurrentRow(GridIP) >= 0) {
    kbmCOMPUTERIP.replace(CurrentRow(GridIP), row);
  } else {
    kbmCOMPUTERIP.append(row);
    GridIP.setCurrentIndex(kbmCOMPUTERIP.index(kbmCOMPUTERIP.rowCount() - 1, 0));
  }
  // Either way, the next Confirm appends unless another double-click comes first.
  updIP = false;
}

void TFrmEditComputer::GridIPDblClick() {
  const int row = CurrentRow(GridIP);
  if (row < 0) {
    return;
  }
  // Fills name, IP and MAC from columns 0 to 2 and the notes from column 3; value gives an empty
  // text for a missing column.
  const QStringList& values = kbmCOMPUTERIP.rows()[row];
  updIP = true;
  int column = 0;
  for (const auto& [edit, limit] : IPEdits()) {
    ShowWhole(*edit, values.value(column++), limit);
  }
  EdNotesIP.showWhole(values.value(3));
  EdNameIP.setFocus();
}

void TFrmEditComputer::ConfPCWebClick() {
  if ((EdNamePCWEB.text() + EDURLPC.text() + EdUser.text() + EdPass.text() + EdConfirmPass.text())
          .trimmed()
          .isEmpty()) {
    context_.dialogs.error(this, kNothingEntered);
    EdNamePCWEB.setFocus();
    return;
  }
  // The texts are compared exactly, spaces included; the row keeps only the password.
  if (EdPass.text() != EdConfirmPass.text()) {
    context_.dialogs.error(this,
                           QStringLiteral("The password and confirm password are not the same!"));
    EdConfirmPass.setFocus();
    return;
  }
  const QStringList row{EdNamePCWEB.text(), EDURLPC.text(), EdUser.text(), EdPass.text(),
                        EdNotesWeb.toPlainText()};
  // Same rule as the IP list: replace only after a double-click while a row is current, otherwise
  // append and select the new row.
  if (updWEB && CurrentRow(GridWeb) >= 0) {
    kbmCOMPUTERPASSWORD.replace(CurrentRow(GridWeb), row);
  } else {
    kbmCOMPUTERPASSWORD.append(row);
    GridWeb.setCurrentIndex(kbmCOMPUTERPASSWORD.index(kbmCOMPUTERPASSWORD.rowCount() - 1, 0));
  }
  updWEB = false;
}

void TFrmEditComputer::GridWebDblClick() {
  const int row = CurrentRow(GridWeb);
  if (row < 0) {
    return;
  }
  const QStringList& values = kbmCOMPUTERPASSWORD.rows()[row];
  updWEB = true;
  // The password fills both the password and its confirmation.
  const std::array<int, 5> columns{0, 1, 2, 3, 3};
  // Because the confirmation is filled with the same password, a following Confirm passes the
  // match check unless one of the two is edited.
  const std::array<LimitedEdit, 5> edits = AccountEdits();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    ShowWhole(*edits[i].edit, values.value(columns[i]), edits[i].limit);
  }
  EdNotesWeb.showWhole(values.value(4));
}

bool TFrmEditComputer::DeleteCurrentRow(QTableView& grid, TextRowsModel& list) {
  // Returns true only when a row was removed; it returns false for an empty list or a refused
  // confirmation.
  if (list.rowCount() == 0) {
    return false;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return false;
  }
  // With no current row, the first row is deleted.
  list.remove(std::max(CurrentRow(grid), 0));
  return true;
}

// A deleted row ends the change begun by a double-click: the next Confirm must
// not overwrite the row that moved into its place.
void TFrmEditComputer::SBDeleteClick() {
  if (DeleteCurrentRow(GridIP, kbmCOMPUTERIP)) {
    updIP = false;
  }
}

void TFrmEditComputer::SBDeleteWebClick() {
  if (DeleteCurrentRow(GridWeb, kbmCOMPUTERPASSWORD)) {
    updWEB = false;
  }
}

void TFrmEditComputer::SBBrowseClick() {
  BrowseURL(context_.dialogs, this, EDURLPC.text(), EdUser.text(), EdPass.text());
}

// `column` of the account list: 2 the user name, 3 the password.
void TFrmEditComputer::CopyAccountValue(int column) {
  // Nothing is copied when no account row is current.
  const int row = CurrentRow(GridWeb);
  if (row >= 0) {
    context_.clipboard.copy(
        kbmCOMPUTERPASSWORD.rows().at(static_cast<std::size_t>(row)).value(column));
  }
}

void TFrmEditComputer::SavePCClick() {
  // Holds thirteen fields: the twelve edits in ComputerEdits order, then the notes.
  ComputerRecord record;
  for (const QLineEdit* edit : ComputerEdits()) {
    record.fields << edit->text();
  }
  record.fields << EdNotes.toPlainText();
  // Only the machine's fields are checked; entries in the lists do not count. On failure, the
  // Computer page is brought back with focus on the name.
  if (ComputerFieldsBlank(record.fields)) {
    context_.dialogs.error(this, kNothingEntered);
    PageControl1.setCurrentWidget(&TabPC);
    EdName.setFocus();
    return;
  }
  // The lists are saved as they stand; values typed into the IP or account fields without Confirm
  // are not included.
  record.ips = kbmCOMPUTERIP.rows();
  record.accounts = kbmCOMPUTERPASSWORD.rows();

  // Only Edit updates; Copy saves a new computer together with the loaded lists. An Edit without
  // an id saves nothing and leaves the dialog open.
  const bool update = request_.action == EditAction::Edit;
  if (update && !request_.id) {
    return;
  }
  const std::optional<std::int64_t> updateId = update ? request_.id : std::nullopt;
  try {
    SaveComputer(context_.session.connection(), record, updateId);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, SaveErrorMessage(error.text()));
    return;
  }
  accept();
}

// Every close, saved or not, refreshes the computer list.
void TFrmEditComputer::done(int result) {
  // The base call hides the dialog and sets its result before closed is emitted.
  QDialog::done(result);
  FormClose();
}

void TFrmEditComputer::FormClose() {
  emit closed();
}

}  // namespace tresoria
