/*
 * Runs the dialog that adds, edits or copies one web, card or bank account record. openFor stores
 * the request and runs the dialog modally. On each own showing, onShow sets the title, reveal
 * buttons and visible helpers for the kind and loads the form; boundFields maps the kind's form
 * columns, in order, onto a fixed set of seven line edits, and both showForm and typedForm use
 * that mapping. save checks and stores the form, asking before overwriting a record changed
 * elsewhere; reject asks before dropping typed changes, and every close emits closed with the
 * kind.
 */
#include "client/RecordEditor.h"

#include "client/BrowserOpener.h"
#include "client/FormHelpers.h"
#include "client/Icons.h"
#include "client/MainWindow.h"
#include "client/SecretClipboard.h"
#include "client/core/DatabaseSession.h"
#include "common/Database.h"
#include "common/Tables.h"
#include "dialogs/Dialogs.h"

#include <QShowEvent>

#include <algorithm>
#include <array>
#include <tuple>

namespace tresoria {

namespace {

// What the editor shows of a kind besides its fields; the captions and limits
// of the fields come with the kind's columns.
struct KindLook {
  std::array<const char*, 3> captions;  // add, edit, copy
  bool browse;
};

// The looks are static, so the returned reference stays valid; ByKind picks one of the four given
// by kind.
const KindLook& LookOf(RecordKind kind) {
  static const KindLook web{{"Add Web", "Edit Web", "Copy Web"}, true};
  static const KindLook card{{"Add Credit Card", "Edit Credit Card", "Copy Credit Card"}, false};
  static const KindLook bank{{"Add Bank Account", "Edit Bank Account", "Copy Bank Account"}, false};
  // Computers have an editor of their own.
  return ByKind(kind, web, card, bank, web);
}

// Add leaves the switch and gets the first caption.
const char* CaptionFor(const KindLook& look, EditAction action) {
  switch (action) {
    case EditAction::Edit:
      return look.captions[1];
    case EditAction::Copy:
      return look.captions[2];
    case EditAction::Add:
      break;
  }
  return look.captions[0];
}

}  // namespace

RecordEditor::RecordEditor(ClientContext& context) : context_(context) {
  NameControls({{&nameLabel, "nameLabel"},
                {&nameEdit, "nameEdit"},
                {&urlLabel, "urlLabel"},
                {&urlEdit, "urlEdit"},
                {&emailLabel, "emailLabel"},
                {&emailEdit, "emailEdit"},
                {&userLabel, "userLabel"},
                {&userEdit, "userEdit"},
                {&passwordLabel, "passwordLabel"},
                {&passwordEdit, "passwordEdit"},
                {&confirmPasswordLabel, "confirmPasswordLabel"},
                {&confirmPasswordEdit, "confirmPasswordEdit"},
                {&passwordEye, "passwordEye"},
                {&pinEye, "pinEye"},
                {&generateButton, "generateButton"},
                {&copyPasswordButton, "copyPasswordButton"},
                {&copyNumberButton, "copyNumberButton"},
                {&cardHolderLabel, "cardHolderLabel"},
                {&cardHolderEdit, "cardHolderEdit"},
                {&notesEdit, "notesEdit"},
                {&browseButton, "browseButton"},
                {&saveButton, "saveButton"}});
  setWindowTitle(QStringLiteral("FrmEdit"));
  resize(578, 497);

  // Fields and their labels use 15-pixel text; the dialog itself, and so its buttons, uses 12.
  QFont fieldFont = font();
  fieldFont.setPixelSize(15);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

  // Entry i becomes grid row i, with notes last at row 7; the fixed rows 2, 4 and 5 used for the
  // eyes and buttons below depend on this order.
  const std::array<std::pair<QLabel*, QWidget*>, 8> rows{
      {{&nameLabel, &nameEdit},
       {&urlLabel, &urlEdit},
       {&emailLabel, &emailEdit},
       {&userLabel, &userEdit},
       {&passwordLabel, &passwordEdit},
       {&confirmPasswordLabel, &confirmPasswordEdit},
       {&cardHolderLabel, &cardHolderEdit},
       {&notesLabel, &notesEdit}}};
  int row = 0;
  for (const auto& [label, edit] : rows) {
    label->setFont(fieldFont);
    edit->setFont(fieldFont);
    // The notes label sits at the top of its tall row; the others are centred.
    fieldsLayout.addWidget(label, row, 0, label == &notesLabel ? Qt::AlignTop : Qt::AlignVCenter);
    fieldsLayout.addWidget(edit, row, 1);
    ++row;
  }
  // Row 4 is the password row, row 5 the confirmation or PIN row.
  fieldsLayout.addWidget(&passwordEye, 4, 2);
  fieldsLayout.addWidget(&pinEye, 5, 2);
  fieldsLayout.addWidget(&generateButton, 4, 3);
  generateButton.fills(passwordEdit, &confirmPasswordEdit);
  // The strength label spans columns 3 and 4 of the confirmation row.
  fieldsLayout.addWidget(&strengthLabel, 5, 3, 1, 2);
  // Both copy buttons share this setup; each copies its field's text, read at click time, through
  // the context's clipboard, and the card number button sits beside the third row's field.
  for (const auto& [button, row, column, field] :
       {std::tuple{&copyPasswordButton, 4, 4, &passwordEdit},
        std::tuple{&copyNumberButton, 2, 2, &emailEdit}}) {
    button->setIcon(TresoriaIcon(Icon::CopySecret));
    button->setFocusPolicy(Qt::TabFocus);
    fieldsLayout.addWidget(button, row, column);
    connect(button, &QToolButton::clicked, this,
            [this, field = field] { context_.clipboard.copy(field->text()); });
  }
  copyPasswordButton.setToolTip(QStringLiteral("Copy Password"));
  copyNumberButton.setToolTip(QStringLiteral("Copy Card Number"));
  // Ctrl+B copies the user name, and only for web records; the action is added to the dialog so
  // the shortcut works from any control in it.
  copyUserNameAction.setShortcut(Qt::CTRL | Qt::Key_B);
  addAction(&copyUserNameAction);
  connect(&copyUserNameAction, &QAction::triggered, this, [this] {
    if (request_.kind == RecordKind::Web) {
      context_.clipboard.copy(userEdit.text());
    }
  });
  strengthLabel.watch(passwordEdit, [this] {
    return QStringList{nameEdit.text(), emailEdit.text(), userEdit.text()};
  });
  fieldsLayout.setColumnStretch(1, 1);
  // row is 8 after the loop, so the last row, the notes, takes the spare height.
  fieldsLayout.setRowStretch(row - 1, 1);
  // Tab leaves the notes instead of typing a tab character.
  notesEdit.setTabChangesFocus(true);

  SetUpIconButton(browseButton, Icon::Browse, QStringLiteral("Browse"));
  SetUpIconButton(saveButton, Icon::Save, QStringLiteral("Save"));
  bottomBar.setFixedHeight(41);
  bottomBarLayout.setContentsMargins(0, 1, 0, 1);
  bottomBarLayout.addWidget(&browseButton);
  bottomBarLayout.addStretch(1);
  bottomBarLayout.addWidget(&saveButton);

  layout.addWidget(&fieldsPanel, 1);
  layout.addWidget(&bottomBar);

  connect(&saveButton, &QToolButton::clicked, this, &RecordEditor::save);
  connect(&browseButton, &QToolButton::clicked, this, &RecordEditor::browse);

  // The single-line fields in their order, so that typing through them never
  // lands on a button (a blank in a card holder's name would press an eye);
  // the buttons beside them come after the fields they serve.
  SetTabChain({&nameEdit, &urlEdit, &emailEdit, &userEdit, &passwordEdit, &confirmPasswordEdit,
               &cardHolderEdit, &notesEdit, &passwordEye, &pinEye, &generateButton,
               &copyPasswordButton, &copyNumberButton, &browseButton, &saveButton});
}

void RecordEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, context_.windows.main());
    onShow();
    // The state right after showing is the baseline reject compares with, so only edits made by
    // the user count as changes.
    shown_ = typedState();
  }
}

// The seven line edits in row order, hidden ones included, then the notes text.
QStringList RecordEditor::typedState() {
  QStringList texts;
  for (const QLineEdit* edit : rowEdits()) {
    texts << edit->text();
  }
  return texts << notesEdit.toPlainText();
}

// With no change since showing, the dialog closes without a question; otherwise a refusal keeps it
// open.
void RecordEditor::reject() {
  if (typedState() != shown_ &&
      !context_.dialogs.confirm(this, QStringLiteral("Discard changes?"), false)) {
    return;
  }
  QDialog::reject();
}

// exec blocks until the dialog closes; request_ must be set first, since showEvent and onShow read
// it.
void RecordEditor::openFor(const EditRequest& request) {
  request_ = request;
  exec();
}

void RecordEditor::onShow() {
  const KindLook& look = LookOf(request_.kind);
  maskSecrets();
  generateButton.setVisible(request_.kind == RecordKind::Web);
  copyPasswordButton.setVisible(request_.kind == RecordKind::Web);
  copyNumberButton.setVisible(request_.kind == RecordKind::Card);
  strengthLabel.setVisible(request_.kind == RecordKind::Web);
  browseButton.setVisible(look.browse);
  setWindowTitle(QString::fromLatin1(CaptionFor(look, request_.action)));

  // Starts from an empty record of the kind's table, which Add keeps and which also stays when
  // loading fails after the error is shown.
  RecordForm form = FormOf(request_.kind, db::Record(TablesOf(request_.kind).table));
  // Edit and Copy both load the stored record; since save updates only on Edit, a Copy stores its
  // fields as a new record.
  if (request_.action != EditAction::Add && request_.id) {
    try {
      form = LoadForm(context_.session.connection(), request_.kind, *request_.id);
    } catch (const db::DatabaseError& error) {
      context_.dialogs.error(this, error.text());
    }
  }
  // Kept as the version the edit started from; save passes it on so that a change made elsewhere
  // meanwhile can be detected.
  loaded_ = form;
  showForm(form);
  nameEdit.setFocus();
}

// A web account's password with its confirmation behind one eye, a card's CVC
// and PIN behind one each; a bank account's amount and type are no secrets.
void RecordEditor::maskSecrets() {
  const bool card = request_.kind == RecordKind::Card;
  if (card) {
    passwordEye.reveal({&passwordEdit});
    pinEye.reveal({&confirmPasswordEdit});
  } else {
    passwordEye.reveal({&passwordEdit, &confirmPasswordEdit});
    pinEye.reveal({});
  }
  // Bank accounts start unmasked; for a card the PIN eye starts masked too.
  passwordEye.startMasked(request_.kind != RecordKind::BankAccount);
  pinEye.startMasked(card);
}

// Walks the table's form columns in order, skipping the notes column, and gives each the next
// row's edit and label, stopping once all seven rows are used. For a web record the confirmation
// row is skipped: the fifth column takes row 4, and a sixth skips row 5 and lands on row 6.
std::vector<RecordEditor::BoundField> RecordEditor::boundFields() {
  const std::array<QLineEdit*, 7> edits = rowEdits();
  const std::array<QLabel*, 7> labels = rowLabels();
  std::vector<BoundField> bound;
  std::size_t row = 0;
  for (const db::Column* column : TablesOf(request_.kind).table.formColumns()) {
    if (column->notes) {
      continue;
    }
    if (request_.kind == RecordKind::Web && edits.at(row) == &confirmPasswordEdit) {
      ++row;
    }
    if (row == edits.size()) {
      break;  // a column without a field keeps its stored value
    }
    bound.push_back({column, edits.at(row), labels.at(row)});
    ++row;
  }
  return bound;
}

void RecordEditor::showForm(const RecordForm& form) {
  // Only the rows the kind's columns take are shown (a web account's
  // confirmation among them).
  for (QLineEdit* edit : rowEdits()) {
    edit->setVisible(false);
  }
  for (QLabel* label : rowLabels()) {
    label->setVisible(false);
  }
  for (const BoundField& field : boundFields()) {
    field.label->setText(QString::fromUtf8(field.column->caption));
    field.label->setVisible(true);
    field.edit->setVisible(true);
    ShowWhole(*field.edit, form.text(field.column->columnName()), field.column->editorLimit());
  }
  if (request_.kind == RecordKind::Web) {
    // The confirmation takes the password column's limit.
    const db::Column& password = TablesOf(request_.kind).table.column(QStringLiteral("PASS"));
    confirmPasswordLabel.setText(QStringLiteral("Confirm Pass:"));
    confirmPasswordLabel.setVisible(true);
    confirmPasswordEdit.setVisible(true);
    ShowWhole(confirmPasswordEdit, form.confirmPassword, password.editorLimit());
  }
  notesEdit.showWhole(form.text(QStringLiteral("COMMENT")));
}

// Only bound columns get text from the edits; a web record's confirmation goes into its own
// member.
RecordForm RecordEditor::typedForm() {
  RecordForm form;
  form.kind = request_.kind;
  for (const BoundField& field : boundFields()) {
    form.setText(field.column->columnName(), field.edit->text());
  }
  if (request_.kind == RecordKind::Web) {
    form.confirmPassword = confirmPasswordEdit.text();
  }
  form.setText(QStringLiteral("COMMENT"), notesEdit.toPlainText());
  return form;
}

std::array<QLabel*, 7> RecordEditor::rowLabels() {
  return {&nameLabel,      &urlLabel,      &emailLabel,
          &userLabel,      &passwordLabel, &confirmPasswordLabel,
          &cardHolderLabel};
}

std::array<QLineEdit*, 7> RecordEditor::rowEdits() {
  return {&nameEdit,      &urlEdit, &emailEdit, &userEdit, &passwordEdit, &confirmPasswordEdit,
          &cardHolderEdit};
}

void RecordEditor::save() {
  const RecordForm form = typedForm();
  if (const auto problem = CheckForm(form)) {
    context_.dialogs.error(this, problem->message);
    focusField(problem->field);
    return;
  }
  const bool update = request_.action == EditAction::Edit;
  // Edit without an id returns without a message and leaves the dialog open.
  if (update && !request_.id) {
    return;
  }
  try {
    // A file another program put in place is opened before anything is written.
    context_.session.followFile();
    db::Connection& connection = context_.session.connection();
    // On Edit the id and loaded_ go along, so SaveForm can tell whether the stored record changed
    // since it was loaded; Add and Copy pass nullopt.
    const SaveOutcome outcome =
        SaveForm(connection, form,
                 update ? std::optional(EditedRecord{*request_.id, loaded_}) : std::nullopt);
    if (outcome == SaveOutcome::ChangedElsewhere) {
      if (!context_.dialogs.confirm(this, kChangedElsewhere, true)) {
        return;  // the typed text stays for the user to keep or drop
      }
      // With the user's consent the form is saved again, this time without the edited record to
      // compare against.
      SaveForm(connection, form, std::nullopt);
    }
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, SaveErrorMessage(error.text()));
    return;
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  accept();
}

// kConfirmPasswordField names the confirmation, which has no column; other names are matched
// against column names ignoring case, and an unknown name moves no focus.
void RecordEditor::focusField(const QString& field) {
  if (field == kConfirmPasswordField) {
    confirmPasswordEdit.setFocus();
    return;
  }
  for (const BoundField& bound : boundFields()) {
    if (field.compare(bound.column->columnName(), Qt::CaseInsensitive) == 0) {
      bound.edit->setFocus();
      return;
    }
  }
}

void RecordEditor::browse() {
  OpenInBrowser(context_.dialogs, this, urlEdit.text(), userEdit.text(), passwordEdit.text());
}

// Every close, saved or not, refreshes the list of the page.
void RecordEditor::done(int result) {
  // The base class closes the dialog first, then closed is emitted.
  QDialog::done(result);
  onClose();
}

void RecordEditor::onClose() {
  emit closed(request_.kind);
}

}  // namespace tresoria
