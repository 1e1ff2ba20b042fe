/*
 * Edits one computer record with its lists of IP addresses and accounts on three tabbed pages, and
 * saves them together. The *BoundEdits functions pair fields with table columns, and layout,
 * filling, the change snapshot and saving all use them. openFor stores the request and runs the
 * dialog modally. showEvent then calls onShow, which clears every field and, for Edit or Copy,
 * loads the record; the typed state is then kept so that reject can ask before dropping changes.
 * Address and account rows are committed into in-memory lists with Confirm, and nothing reaches
 * the database until save.
 */
#include "client/ComputerEditor.h"

#include "client/BrowserOpener.h"
#include "client/FormHelpers.h"
#include "client/Icons.h"
#include "client/MainWindow.h"
#include "client/SecretClipboard.h"
#include "client/core/ComputerRecord.h"
#include "client/core/DatabaseSession.h"
#include "client/core/EditRecord.h"
#include "common/Database.h"
#include "dialogs/Dialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>
#include <memory>
#include <vector>

namespace tresoria {

namespace {

QString CaptionOf(const db::Table& table, const char* column) {
  // The caption is stored as UTF-8 bytes on the table's column.
  return QString::fromUtf8(table.column(QLatin1String(column)).caption);
}

// The record's value columns as texts, to tell a changed list from the shown one.
QStringList TextsOf(const db::Record& row) {
  // The texts follow the table's value-column order, so two rows of one table compare field by
  // field.
  QStringList texts;
  for (const db::Column* column : row.table().valueColumns()) {
    texts << row.text(column->columnName());
  }
  return texts;
}

const QString kNothingEntered = QStringLiteral("You did n\u043Et enter anything!");

// Adds a captioned field; the layout's widget owns the caption.
void addRow(QGridLayout& grid, const QString& caption, QWidget& field, const QFont& font) {
  // Each call appends a new grid row. A memo's caption is top-aligned so that it sits beside the
  // first line of the tall field.
  const int row = grid.rowCount();
  auto label = std::make_unique<QLabel>(caption);
  label->setFont(font);
  field.setFont(font);
  // The layout hands the label to its widget, which becomes its owner; the unique_ptr only guards
  // it until then.
  grid.addWidget(label.release(), row, 0,
                 qobject_cast<QPlainTextEdit*>(&field) ? Qt::AlignTop : Qt::AlignVCenter);
  grid.addWidget(&field, row, 1);
}

// The wide columns are 40 characters wide; the others follow their header and
// texts, so that neither is cut.
void SetUpList(QTableView& grid, RecordRowsModel& model, std::initializer_list<int> wideColumns) {
  grid.setModel(&model);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.setSelectionMode(QAbstractItemView::SingleSelection);
  grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // With an average character width of 7 px, for example, the wide columns get 280 px.
  const int forty = grid.fontMetrics().averageCharWidth() * 40;
  std::vector<int> narrow;
  for (int column = 0; column < model.columnCount(); ++column) {
    if (std::find(wideColumns.begin(), wideColumns.end(), column) != wideColumns.end()) {
      grid.setColumnWidth(column, forty);
    } else {
      narrow.push_back(column);
    }
  }
  // narrow is copied into the lambda, since the lambda outlives this function. The connections
  // below use the grid as their context, so they end with the grid.
  const auto fit = [&grid, narrow] {
    for (const int column : narrow) {
      grid.resizeColumnToContents(column);
    }
  };
  fit();
  // Columns are fitted again whenever the rows are reset, added or changed.
  QObject::connect(&model, &QAbstractItemModel::modelReset, &grid, fit);
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &grid, fit);
  QObject::connect(&model, &QAbstractItemModel::dataChanged, &grid, fit);
}

int currentRow(const QTableView& grid) {
  // -1 means that no row is current; callers test for it.
  return grid.currentIndex().isValid() ? grid.currentIndex().row() : -1;
}

}  // namespace

ComputerEditor::ComputerEditor(ClientContext& context) : context_(context) {
  NameControls({{&pageTabs, "pageTabs"},
                {&computerPage, "computerPage"},
                {&addressesPage, "addressesPage"},
                {&accountsPage, "accountsPage"},
                {&nameEdit, "nameEdit"},
                {&cpuEdit, "cpuEdit"},
                {&osEdit, "osEdit"},
                {&notesEdit, "notesEdit"},
                {&toAddressesButton, "toAddressesButton"},
                {&addressNameEdit, "addressNameEdit"},
                {&ipEdit, "ipEdit"},
                {&macEdit, "macEdit"},
                {&addressNotesEdit, "addressNotesEdit"},
                {&confirmAddressButton, "confirmAddressButton"},
                {&addresses, "addresses"},
                {&addressList, "addressList"},
                {&toAccountsButton, "toAccountsButton"},
                {&deleteAddressButton, "deleteAddressButton"},
                {&accountNameEdit, "accountNameEdit"},
                {&accountUrlEdit, "accountUrlEdit"},
                {&userEdit, "userEdit"},
                {&passwordEdit, "passwordEdit"},
                {&confirmPasswordEdit, "confirmPasswordEdit"},
                {&passwordEye, "passwordEye"},
                {&generateButton, "generateButton"},
                {&copyPasswordButton, "copyPasswordButton"},
                {&accountNotesEdit, "accountNotesEdit"},
                {&confirmAccountButton, "confirmAccountButton"},
                {&accounts, "accounts"},
                {&accountList, "accountList"},
                {&deleteAccountButton, "deleteAccountButton"},
                {&saveButton, "saveButton"}});
  setWindowTitle(QStringLiteral("Edit"));
  resize(745, 634);
  // The fields use 15 px text and the rest of the form 12 px.
  QFont fieldFont = font();
  fieldFont.setPixelSize(15);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

  pageTabs.addTab(&computerPage, QStringLiteral("Computer"));
  pageTabs.addTab(&addressesPage, QStringLiteral("IP Address"));
  pageTabs.addTab(&accountsPage, QStringLiteral("Account"));
  layout.addWidget(&pageTabs);

  // Captions come from the table's columns, in the same order that saving and filling use.
  for (const auto& [edit, column] : computerBoundEdits()) {
    addRow(computerFieldsLayout, QString::fromUtf8(column->caption), *edit, fieldFont);
  }
  addRow(computerFieldsLayout, CaptionOf(db::ComputerTable(), "COMMENT"), notesEdit, fieldFont);
  // The notes row takes the spare height, so the one-line fields stay packed at the top.
  computerFieldsLayout.setRowStretch(computerFieldsLayout.rowCount() - 1, 1);
  computerPageLayout.addWidget(&computerFields, 1);
  computerPageLayout.addWidget(&toAddressesButton);

  for (const auto& [edit, column] : addressBoundEdits()) {
    addRow(addressGroupLayout, QString::fromUtf8(column->caption), *edit, fieldFont);
  }
  addRow(addressGroupLayout, CaptionOf(db::ComputerIpTable(), "COMMENT"), addressNotesEdit,
         fieldFont);
  addressGroupLayout.addWidget(&confirmAddressButton, addressGroupLayout.rowCount(), 1,
                               Qt::AlignRight);
  // Columns 0 and 3 of the address list get the fixed wide width; the rest fit their contents.
  SetUpList(addressList, addresses, {0, 3});
  SetUpIconButton(deleteAddressButton, Icon::Delete, QStringLiteral("Delete"));
  addressBarLayout.setContentsMargins(0, 0, 0, 0);
  addressBarLayout.addWidget(&toAccountsButton, 1);
  addressBarLayout.addWidget(&deleteAddressButton);
  addressesPageLayout.addWidget(&addressGroup);
  addressesPageLayout.addWidget(&addressList, 1);
  addressesPageLayout.addWidget(&addressBar);

  for (const auto& [edit, column] : accountBoundEdits()) {
    addRow(accountGroupLayout, QString::fromUtf8(column->caption), *edit, fieldFont);
  }
  // The last row added is the password row, since passwordEdit comes last in accountBoundEdits.
  // The eye, generator and copy button sit beside it in columns 2, 3 and 4.
  accountGroupLayout.addWidget(&passwordEye, accountGroupLayout.rowCount() - 1, 2);
  passwordEye.reveal({&passwordEdit, &confirmPasswordEdit});
  accountGroupLayout.addWidget(&generateButton, accountGroupLayout.rowCount() - 1, 3);
  generateButton.fills(passwordEdit, &confirmPasswordEdit);
  copyPasswordButton.setIcon(TresoriaIcon(Icon::CopySecret));
  copyPasswordButton.setToolTip(QStringLiteral("Copy Password"));
  copyPasswordButton.setFocusPolicy(Qt::TabFocus);
  accountGroupLayout.addWidget(&copyPasswordButton, accountGroupLayout.rowCount() - 1, 4);
  // This copies the password as typed in the field, not the one stored in the list row.
  connect(&copyPasswordButton, &QToolButton::clicked, this,
          [this] { context_.clipboard.copy(passwordEdit.text()); });
  // The lambda gives the strength label the current account and user names each time it asks, not
  // the names present when it was set up.
  strengthLabel.watch(passwordEdit, [this] {
    return QStringList{accountNameEdit.text(), userEdit.text()};
  });
  addRow(accountGroupLayout, QStringLiteral("Confirm Pass:"), confirmPasswordEdit, fieldFont);
  // The strength label spans columns 2 and 3 of the Confirm row, under the password's buttons.
  accountGroupLayout.addWidget(&strengthLabel, accountGroupLayout.rowCount() - 1, 2, 1, 2);
  addRow(accountGroupLayout, CaptionOf(db::ComputerAccountTable(), "COMMENT"), accountNotesEdit,
         fieldFont);
  accountGroupLayout.addWidget(&confirmAccountButton, accountGroupLayout.rowCount(), 1,
                               Qt::AlignRight);
  SetUpList(accountList, accounts, {0, 1, 2, 3, 4});
  SetUpIconButton(browseButton, Icon::Browse, QStringLiteral("Browse"));
  SetUpIconButton(deleteAccountButton, Icon::Delete, QStringLiteral("Delete"));
  SetUpIconButton(saveButton, Icon::Save, QStringLiteral("Save"));
  accountBarLayout.setContentsMargins(0, 0, 0, 0);
  accountBarLayout.addWidget(&browseButton);
  accountBarLayout.addStretch(1);
  accountBarLayout.addWidget(&deleteAccountButton);
  accountBarLayout.addWidget(&saveButton);
  accountsPageLayout.addWidget(&accountGroup);
  accountsPageLayout.addWidget(&accountList, 1);
  accountsPageLayout.addWidget(&accountBar);

  for (QPlainTextEdit* memo : {&notesEdit, &addressNotesEdit, &accountNotesEdit}) {
    // Tab moves to the next control instead of typing a tab into the notes.
    memo->setTabChangesFocus(true);
  }

  connect(&toAddressesButton, &QPushButton::clicked, this, &ComputerEditor::showAddresses);
  connect(&toAccountsButton, &QPushButton::clicked, this, &ComputerEditor::showAccounts);
  connect(&confirmAddressButton, &QPushButton::clicked, this, &ComputerEditor::confirmAddress);
  connect(&addressList, &QTableView::doubleClicked, this, &ComputerEditor::editAddress);
  connect(&deleteAddressButton, &QToolButton::clicked, this, &ComputerEditor::deleteAddress);
  connect(&confirmAccountButton, &QPushButton::clicked, this, &ComputerEditor::confirmAccount);
  connect(&accountList, &QTableView::doubleClicked, this, &ComputerEditor::editAccount);
  connect(&deleteAccountButton, &QToolButton::clicked, this, &ComputerEditor::deleteAccount);
  connect(&browseButton, &QToolButton::clicked, this, &ComputerEditor::browse);
  connect(&saveButton, &QToolButton::clicked, this, &ComputerEditor::save);
  // WidgetShortcut makes Ctrl+B and Ctrl+C act only while the account list has focus, so Ctrl+C in
  // a field still copies text. The actions also form the list's context menu.
  copyUserNameAction.setShortcut(Qt::CTRL | Qt::Key_B);
  copyPasswordAction.setShortcut(Qt::CTRL | Qt::Key_C);
  for (QAction* copy : {&copyUserNameAction, &copyPasswordAction}) {
    copy->setShortcutContext(Qt::WidgetShortcut);
    accountList.addAction(copy);
  }
  accountList.setContextMenuPolicy(Qt::ActionsContextMenu);
  LeaveCopyToTheWindow(accountList);
  connect(&copyUserNameAction, &QAction::triggered, this,
          [this] { copyAccountValue(QStringLiteral("user")); });
  connect(&copyPasswordAction, &QAction::triggered, this,
          [this] { copyAccountValue(QStringLiteral("pass")); });
  for (QPushButton* button :
       {&toAddressesButton, &toAccountsButton, &confirmAddressButton, &confirmAccountButton}) {
    // With auto-default off, Enter in a field presses none of these buttons.
    button->setAutoDefault(false);
  }
  // The account's fields in their order, then the buttons that serve them, so
  // that a blank typed after a Tab never presses one.
  SetTabChain({&accountNameEdit, &accountUrlEdit, &userEdit, &passwordEdit, &confirmPasswordEdit,
               &accountNotesEdit, &passwordEye, &generateButton, &copyPasswordButton,
               &confirmAccountButton});
}

ComputerEditor::~ComputerEditor() {
  // Removing the pages while members go away must not reach gone controls.
  pageTabs.blockSignals(true);
}

auto ComputerEditor::computerBoundEdits() -> std::vector<BoundEdit> {
  // The edits pair in order with the table's value columns that are not notes. With more columns
  // than edits, the extra columns get no field. With fewer, the last edits stay unbound and are
  // never filled or saved.
  const std::array<QLineEdit*, 12> edits{&nameEdit, &hostEdit,     &motherboardEdit,    &cpuEdit,
                                         &ramEdit,  &graphicsEdit, &secondGraphicsEdit, &ssdEdit,
                                         &hddEdit,  &lanEdit,      &wifiEdit,           &osEdit};
  std::vector<BoundEdit> bound;
  for (const db::Column* column : db::ComputerTable().valueColumns()) {
    if (!column->notes && bound.size() < edits.size()) {
      bound.push_back({edits[bound.size()], column});
    }
  }
  return bound;
}

auto ComputerEditor::addressBoundEdits() -> std::vector<BoundEdit> {
  const db::Table& table = db::ComputerIpTable();
  // Looked up by column name; the order sets the field order and the tab of captions.
  return {{&addressNameEdit, &table.column(QStringLiteral("NAME"))},
          {&ipEdit, &table.column(QStringLiteral("IP"))},
          {&macEdit, &table.column(QStringLiteral("MAC"))}};
}

auto ComputerEditor::accountBoundEdits() -> std::vector<BoundEdit> {
  const db::Table& table = db::ComputerAccountTable();
  return {{&accountNameEdit, &table.column(QStringLiteral("NAME"))},
          {&accountUrlEdit, &table.column(QStringLiteral("URL"))},
          {&userEdit, &table.column(QStringLiteral("user"))},
          {&passwordEdit, &table.column(QStringLiteral("pass"))}};
}

void ComputerEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only on the showing that IsOwnShowing accepts is the dialog centred over the main window,
  // filled and snapshotted.
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, context_.windows.main());
    onShow();
    // The snapshot is taken after onShow, so loaded values count as unchanged and only the user's
    // edits make reject ask.
    shown_ = typedState();
  }
}

QStringList ComputerEditor::typedState() {
  QStringList state;
  // Field texts go in a fixed order, then the confirmation and the three notes.
  for (const auto& fields : {computerBoundEdits(), addressBoundEdits(), accountBoundEdits()}) {
    for (const auto& [edit, column] : fields) {
      state << edit->text();
    }
  }
  state << confirmPasswordEdit.text();
  for (const LimitedMemo* memo : {&notesEdit, &addressNotesEdit, &accountNotesEdit}) {
    state << memo->toPlainText();
  }
  for (const RecordRowsModel* list : {&addresses, &accounts}) {
    // Each list's row count comes before its rows, so the rows of the two lists cannot run
    // together into the same sequence. The count also marks a deletion even when the texts that
    // remain match.
    state << QString::number(list->rows().size());
    for (const db::Record& row : list->rows()) {
      state << TextsOf(row);
    }
  }
  return state;
}

void ComputerEditor::reject() {
  // Escape or closing asks only when something differs from the snapshot; the question defaults to
  // No.
  if (typedState() != shown_ &&
      !context_.dialogs.confirm(this, QStringLiteral("Discard changes?"), false)) {
    return;
  }
  QDialog::reject();
}

void ComputerEditor::openFor(const EditRequest& request) {
  // Stored before exec, because onShow runs from the showing that exec starts and reads it.
  request_ = request;
  exec();
}

void ComputerEditor::onShow() {
  // Every field, memo and list is cleared first, so nothing carries over from the last opening.
  pageTabs.setCurrentWidget(&computerPage);
  for (const auto& fields : {computerBoundEdits(), addressBoundEdits(), accountBoundEdits()}) {
    for (const auto& [edit, column] : fields) {
      ShowWhole(*edit, QString(), column->editorLimit());
    }
  }
  ShowWhole(confirmPasswordEdit, QString(), passwordEdit.maxLength());
  for (LimitedMemo* memo : {&notesEdit, &addressNotesEdit, &accountNotesEdit}) {
    memo->showWhole(QString());
  }
  nameEdit.setFocus();
  passwordEye.startMasked(true);
  // An empty loaded_ makes save start from a blank computer row for Add.
  loaded_ = ComputerRecord{};
  addresses.setRows({});
  accounts.setRows({});
  // A double-click edit left pending from an earlier opening must not make the next Confirm
  // replace a row.
  addressesChanged = accountsChanged = false;

  switch (request_.action) {
    case EditAction::Edit:
      setWindowTitle(QStringLiteral("Edit Computer"));
      break;
    case EditAction::Copy:
      setWindowTitle(QStringLiteral("Copy Computer"));
      break;
    case EditAction::Add:
      setWindowTitle(QStringLiteral("Add Computer"));
      // Add stops here with the form empty; only Edit and Copy load.
      return;
  }
  const std::optional<std::int64_t> id = request_.id;
  // An Edit or Copy without an id leaves the form empty, as for Add.
  if (!id) {
    return;
  }
  try {
    const ComputerRecord record = LoadComputer(context_.session.connection(), *id);
    for (const auto& [edit, column] : computerBoundEdits()) {
      ShowWhole(*edit, record.computer.text(column->columnName()), column->editorLimit());
    }
    notesEdit.showWhole(record.computer.text(QStringLiteral("COMMENT")));
    loaded_ = record;
    addresses.setRows(record.ips);
    accounts.setRows(record.accounts);
    // The first rows become current, so Delete and the copy shortcuts have a row at once; on an
    // empty list the index is invalid and nothing is current.
    addressList.setCurrentIndex(addresses.index(0, 0));
    accountList.setCurrentIndex(accounts.index(0, 0));
  } catch (const db::DatabaseError& error) {
    // A failed load shows the error and leaves the dialog open with the cleared form.
    context_.dialogs.error(this, error.text());
  }
}

void ComputerEditor::showAddresses() {
  pageTabs.setCurrentWidget(&addressesPage);
}

void ComputerEditor::showAccounts() {
  pageTabs.setCurrentWidget(&accountsPage);
}

void ComputerEditor::confirmAddress() {
  // Text made up only of spaces across all three fields counts as nothing entered.
  if ((addressNameEdit.text() + ipEdit.text() + macEdit.text()).trimmed().isEmpty()) {
    context_.dialogs.error(this, kNothingEntered);
    addressNameEdit.setFocus();
    return;
  }
  // A row is replaced only after a double-click armed addressesChanged and a row is still current.
  // After a double-click on row 2 and an IP change, Confirm replaces row 2; a second Confirm
  // appends a new row, because the flag is cleared.
  const bool replacing = addressesChanged && currentRow(addressList) >= 0;
  // A replaced row keeps what the fields do not show.
  db::Record row = replacing
                       ? addresses.rows().at(static_cast<std::size_t>(currentRow(addressList)))
                       : db::Record(addresses.table());
  for (const auto& [edit, column] : addressBoundEdits()) {
    row.set(column->columnName(), edit->text());
  }
  row.set(QStringLiteral("COMMENT"), addressNotesEdit.toPlainText());
  if (replacing) {
    addresses.replace(currentRow(addressList), row);
  } else {
    addresses.append(row);
    // The new row becomes current, so a following Delete removes it.
    addressList.setCurrentIndex(addresses.index(addresses.rowCount() - 1, 0));
  }
  addressesChanged = false;
}

void ComputerEditor::editAddress() {
  // A double-click loads the current row into the fields and arms the next Confirm to replace that
  // row.
  const int row = currentRow(addressList);
  if (row < 0) {
    return;
  }
  const db::Record& values = addresses.rows()[row];
  addressesChanged = true;
  for (const auto& [edit, column] : addressBoundEdits()) {
    ShowWhole(*edit, values.text(column->columnName()), column->editorLimit());
  }
  addressNotesEdit.showWhole(values.text(QStringLiteral("COMMENT")));
  addressNameEdit.setFocus();
}

void ComputerEditor::confirmAccount() {
  // The password and its confirmation count too, so a row holding only a password is accepted.
  if ((accountNameEdit.text() + accountUrlEdit.text() + userEdit.text() + passwordEdit.text() +
       confirmPasswordEdit.text())
          .trimmed()
          .isEmpty()) {
    context_.dialogs.error(this, kNothingEntered);
    accountNameEdit.setFocus();
    return;
  }
  // Checked before anything is written to the list; the focus goes to the confirmation for
  // retyping.
  if (passwordEdit.text() != confirmPasswordEdit.text()) {
    context_.dialogs.error(this,
                           QStringLiteral("The password and confirm password are not the same!"));
    confirmPasswordEdit.setFocus();
    return;
  }
  // The same replace-or-append rule as for addresses, armed by a double-click on the account list.
  const bool replacing = accountsChanged && currentRow(accountList) >= 0;
  db::Record row = replacing ? accounts.rows().at(static_cast<std::size_t>(currentRow(accountList)))
                             : db::Record(accounts.table());
  for (const auto& [edit, column] : accountBoundEdits()) {
    row.set(column->columnName(), edit->text());
  }
  row.set(QStringLiteral("COMMENT"), accountNotesEdit.toPlainText());
  if (replacing) {
    accounts.replace(currentRow(accountList), row);
  } else {
    accounts.append(row);
    accountList.setCurrentIndex(accounts.index(accounts.rowCount() - 1, 0));
  }
  accountsChanged = false;
}

void ComputerEditor::editAccount() {
  // The focus stays on the list after loading, unlike an address.
  const int row = currentRow(accountList);
  if (row < 0) {
    return;
  }
  const db::Record& values = accounts.rows()[row];
  accountsChanged = true;
  for (const auto& [edit, column] : accountBoundEdits()) {
    ShowWhole(*edit, values.text(column->columnName()), column->editorLimit());
  }
  // The password fills its confirmation too.
  ShowWhole(confirmPasswordEdit, values.text(QStringLiteral("pass")), passwordEdit.maxLength());
  accountNotesEdit.showWhole(values.text(QStringLiteral("COMMENT")));
}

bool ComputerEditor::deleteCurrentRow(QTableView& grid, RecordRowsModel& list) {
  // An empty list asks nothing and returns false, so the caller keeps its pending edit.
  if (list.rowCount() == 0) {
    return false;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return false;
  }
  // With no current row, std::max makes row 0 the one removed; for example, -1 becomes 0.
  list.remove(std::max(currentRow(grid), 0));
  return true;
}

// A deleted row ends the change begun by a double-click: the next Confirm must
// not overwrite the row that moved into its place.
void ComputerEditor::deleteAddress() {
  if (deleteCurrentRow(addressList, addresses)) {
    addressesChanged = false;
  }
}

void ComputerEditor::deleteAccount() {
  if (deleteCurrentRow(accountList, accounts)) {
    accountsChanged = false;
  }
}

void ComputerEditor::browse() {
  // This opens the URL with the log-in from the fields as typed, not from the list's current row.
  OpenInBrowser(context_.dialogs, this, accountUrlEdit.text(), userEdit.text(),
                passwordEdit.text());
}

// `column` of the account list: 2 the user name, 3 the password.
void ComputerEditor::copyAccountValue(const QString& column) {
  // The value comes from the stored row, not the fields; with no current row nothing is copied.
  const int row = currentRow(accountList);
  if (row >= 0) {
    context_.clipboard.copy(accounts.rows().at(static_cast<std::size_t>(row)).text(column));
  }
}

void ComputerEditor::save() {
  // Starting from the loaded computer row keeps the columns that have no field as they were
  // loaded.
  ComputerRecord record{loaded_.computer};
  for (const auto& [edit, column] : computerBoundEdits()) {
    record.computer.set(column->columnName(), edit->text());
  }
  record.computer.set(QStringLiteral("COMMENT"), notesEdit.toPlainText());
  // ComputerFieldsBlank decides; the user is taken back to the computer page and its first field.
  if (ComputerFieldsBlank(record.computer)) {
    context_.dialogs.error(this, kNothingEntered);
    pageTabs.setCurrentWidget(&computerPage);
    nameEdit.setFocus();
    return;
  }
  // Both lists are saved whole, as they stand in the models; rows still in the fields but not
  // confirmed are left out.
  record.ips = addresses.rows();
  record.accounts = accounts.rows();

  // Only Edit updates the stored record; Add and Copy save a new one.
  const bool update = request_.action == EditAction::Edit;
  if (update && !request_.id) {
    // An Edit without an id returns here without saving and the dialog stays open.
    return;
  }
  try {
    // A file another program put in place is opened before anything is written.
    context_.session.followFile();
    db::Connection& connection = context_.session.connection();
    const std::optional<EditedComputer> edited =
        update ? std::optional(EditedComputer{*request_.id, loaded_}) : std::nullopt;
    if (!SaveComputer(connection, record, edited)) {
      if (!context_.dialogs.confirm(this, kChangedElsewhere, true)) {
        return;  // the typed text stays for the user to keep or drop
      }
      SaveComputer(connection, record, std::nullopt);
    }
  } catch (const db::DatabaseError& error) {
    // Database errors go through SaveErrorMessage and other Errors are shown as they are; in both
    // cases the dialog stays open with the typed text.
    context_.dialogs.error(this, SaveErrorMessage(error.text()));
    return;
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  // accept goes through done, so the closed signal follows a save.
  accept();
}

// Every close, saved or not, refreshes the computer list.
void ComputerEditor::done(int result) {
  // Every close goes through done, and closed is emitted only after QDialog::done has ended the
  // dialog. A reject the user declined never gets here.
  QDialog::done(result);
  onClose();
}

void ComputerEditor::onClose() {
  emit closed();
}

}  // namespace tresoria
