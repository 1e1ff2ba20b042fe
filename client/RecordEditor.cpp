#include "RecordEditor.h"

#include "BrowserOpener.h"
#include "Database.h"
#include "DatabaseSession.h"
#include "Dialogs.h"
#include "FormHelpers.h"
#include "Icons.h"
#include "SecretClipboard.h"

#include <QShowEvent>

#include <algorithm>
#include <array>
#include <tuple>

namespace tresoria {

namespace {

constexpr int kNoLimit = 32767;

// Captions and input limits of the six generic single-line fields per kind;
// the texts are the editor's own, missing colons included.
struct FieldLook {
  const char* caption;
  int limit;
};

struct KindLook {
  std::array<FieldLook, 6> fields;      // name, url, email, user, pass, confirm
  std::array<const char*, 3> captions;  // add, edit, copy
  bool cardHolder;
  bool browse;
};

const KindLook& LookOf(RecordKind kind) {
  static const KindLook web{{{{"Name:", kNoLimit},
                              {"URL:", 700},
                              {"Email:", 400},
                              {"User:", 256},
                              {"Password:", 256},
                              {"Confirm Pass:", 256}}},
                            {"Add Web", "Edit Web", "Copy Web"},
                            false,
                            true};
  static const KindLook card{{{{"Name:", kNoLimit},
                               {"Card type", 100},
                               {"Card number:", 16},
                               {"Card valid:", 5},
                               {"CVC:", 3},
                               {"PIN:", 4}}},
                             {"Add Credit Card", "Edit Credit Card", "Copy Credit Card"},
                             true,
                             false};
  static const KindLook bank{{{{"Name:", kNoLimit},
                               {"IBAN:", 27},
                               {"BIG:", 8},
                               {"Currency", 3},
                               {"Amount", 30},
                               {"Type", 100}}},
                             {"Add Bank Account", "Edit Bank Account", "Copy Bank Account"},
                             false,
                             false};
  // Computers have an editor of their own.
  return ByKind(kind, web, card, bank, web);
}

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

  QFont fieldFont = font();
  fieldFont.setPixelSize(15);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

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
    fieldsLayout.addWidget(label, row, 0, label == &notesLabel ? Qt::AlignTop : Qt::AlignVCenter);
    fieldsLayout.addWidget(edit, row, 1);
    ++row;
  }
  fieldsLayout.addWidget(&passwordEye, 4, 2);
  fieldsLayout.addWidget(&pinEye, 5, 2);
  fieldsLayout.addWidget(&generateButton, 4, 3);
  generateButton.fills(passwordEdit, &confirmPasswordEdit);
  fieldsLayout.addWidget(&strengthLabel, 5, 3, 1, 2);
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
  fieldsLayout.setRowStretch(row - 1, 1);
  cardHolderEdit.setMaxLength(300);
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

  // The fields in their order, so that typing through them never lands on a
  // button; the buttons beside them come after the fields they serve.
  SetTabChain({&nameEdit, &urlEdit, &emailEdit, &userEdit, &passwordEdit, &confirmPasswordEdit,
               &passwordEye, &pinEye, &generateButton, &copyPasswordButton, &copyNumberButton,
               &cardHolderEdit, &notesEdit, &browseButton, &saveButton});
}

void RecordEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, *context_.windows.mainWidget);
    onShow();
    shown_ = typedState();
  }
}

QStringList RecordEditor::typedState() {
  QStringList texts;
  for (const QLineEdit* edit : rowEdits()) {
    texts << edit->text();
  }
  return texts << notesEdit.toPlainText();
}

void RecordEditor::reject() {
  if (typedState() != shown_ &&
      !context_.dialogs.confirm(this, QStringLiteral("Discard changes?"), false)) {
    return;
  }
  QDialog::reject();
}

void RecordEditor::open(const EditRequest& request) {
  request_ = request;
  exec();
}

void RecordEditor::onShow() {
  const KindLook& look = LookOf(request_.kind);
  const std::array<QLabel*, 6> labels{&nameLabel, &urlLabel,      &emailLabel,
                                      &userLabel, &passwordLabel, &confirmPasswordLabel};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i]->setText(QString::fromLatin1(look.fields[i].caption));
  }
  maskSecrets();
  generateButton.setVisible(request_.kind == RecordKind::Web);
  copyPasswordButton.setVisible(request_.kind == RecordKind::Web);
  copyNumberButton.setVisible(request_.kind == RecordKind::Card);
  strengthLabel.setVisible(request_.kind == RecordKind::Web);
  cardHolderLabel.setVisible(look.cardHolder);
  cardHolderEdit.setVisible(look.cardHolder);
  browseButton.setVisible(look.browse);
  setWindowTitle(QString::fromLatin1(CaptionFor(look, request_.action)));

  EditFields fields;
  if (request_.action != EditAction::Add && request_.id) {
    try {
      fields = LoadEditFields(context_.session.connection(), request_.kind, *request_.id);
    } catch (const db::DatabaseError& error) {
      context_.dialogs.error(this, error.text());
    }
  }
  showFields(fields);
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
  passwordEye.startMasked(request_.kind != RecordKind::BankAccount);
  pinEye.startMasked(card);
}

void RecordEditor::showFields(const EditFields& fields) {
  const KindLook& look = LookOf(request_.kind);
  const std::array<QLineEdit*, 7> rows = rowEdits();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const int limit = row < look.fields.size() ? look.fields[row].limit : 300;
    ShowWhole(*rows[row], fields.rows[row], limit);
  }
  notesEdit.showWhole(fields.notes);
}

EditFields RecordEditor::typedFields() {
  EditFields fields;
  const std::array<QLineEdit*, 7> rows = rowEdits();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    fields.rows[row] = rows[row]->text();
  }
  if (request_.kind != RecordKind::Card) {
    fields.rows[edit_row::kCardHolder].clear();  // hidden
  }
  fields.notes = notesEdit.toPlainText();
  return fields;
}

std::array<QLineEdit*, 7> RecordEditor::rowEdits() {
  return {&nameEdit,      &urlEdit, &emailEdit, &userEdit, &passwordEdit, &confirmPasswordEdit,
          &cardHolderEdit};
}

void RecordEditor::save() {
  const EditFields fields = typedFields();
  if (const auto problem = CheckEditFields(request_.kind, fields)) {
    context_.dialogs.error(this, problem->message);
    rowEdits().at(static_cast<std::size_t>(problem->row))->setFocus();
    return;
  }
  const bool update = request_.action == EditAction::Edit;
  if (update && !request_.id) {
    return;
  }
  try {
    SaveEditFields(context_.session.connection(), request_.kind, fields,
                   update ? request_.id : std::nullopt);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, SaveErrorMessage(error.text()));
    return;
  }
  accept();
}

void RecordEditor::browse() {
  OpenInBrowser(context_.dialogs, this, urlEdit.text(), userEdit.text(), passwordEdit.text());
}

// Every close, saved or not, refreshes the list of the page.
void RecordEditor::done(int result) {
  QDialog::done(result);
  onClose();
}

void RecordEditor::onClose() {
  emit closed(request_.kind);
}

}  // namespace tresoria
