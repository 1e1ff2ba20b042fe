/*
 * Edits web accounts, cards and bank accounts in one dialog, re-labelling six single-line fields
 * per kind and limiting their input from a static table, with a card-holder line and notes
 * beneath. Open stores the request and runs the dialog modally. Each showing centres it, re-labels
 * and masks the fields, loads the record for Edit or Copy, and snapshots every text so reject can
 * ask before typed changes are discarded. Save checks the typed fields and writes them, as an
 * update for Edit or as a new record otherwise. Every close, saved or not, emits closed with the
 * kind.
 */
#include "UEdit.h"

#include "AndroidFunctions.h"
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

// The name field's input limit in every kind.
constexpr int kNoLimit = 32767;

// Captions and input limits of the six generic single-line fields per kind;
// the texts are the editor's own, missing colons included.
struct FieldLook {
  const char* caption;
  int limit;
};

struct KindLook {
  // Indexed in RowEdits order, so fields[i] labels and limits the i-th single-line edit; the
  // seventh edit, the card holder, has no entry here.
  std::array<FieldLook, 6> fields;      // name, url, email, user, pass, confirm
  std::array<const char*, 3> captions;  // add, edit, copy
  // cardHolder shows the card-holder line; browse shows the Browse button.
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

// Add falls through to the add caption at index 0, as does any value the switch does not list.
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

TFrmEdit::TFrmEdit(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("FrmEdit"));
  resize(578, 497);

  QFont fieldFont = font();
  fieldFont.setPixelSize(15);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

  // Laid out top to bottom as grid rows 0 to 7, the RowEdits order followed by the notes. The loop
  // leaves row at 8, so the row stretch below goes to row 7, the notes.
  const std::array<std::pair<QLabel*, QWidget*>, 8> rows{{{&LName, &EdName},
                                                          {&LURL, &EdURL},
                                                          {&LEmail, &EdEmail},
                                                          {&LUser, &EdUser},
                                                          {&LPass, &EdPass},
                                                          {&LConfirmPas, &EdConfirmPass},
                                                          {&LCardHolder, &EdCardHolder},
                                                          {&LNotes, &EdNotes}}};
  int row = 0;
  for (const auto& [label, edit] : rows) {
    label->setFont(fieldFont);
    edit->setFont(fieldFont);
    // The notes label is top-aligned so it stays beside the first line of the multi-line memo.
    FieldsLayout.addWidget(label, row, 0, label == &LNotes ? Qt::AlignTop : Qt::AlignVCenter);
    FieldsLayout.addWidget(edit, row, 1);
    ++row;
  }
  // The side buttons share the rows of the fields they serve: the eyes sit beside rows 4 and 5
  // (password and confirm), with Generate and the strength label beside them in column 3.
  FieldsLayout.addWidget(&RevealPass, 4, 2);
  FieldsLayout.addWidget(&RevealPin, 5, 2);
  FieldsLayout.addWidget(&GeneratePass, 4, 3);
  GeneratePass.fills(EdPass, &EdConfirmPass);
  FieldsLayout.addWidget(&PassStrength, 5, 3, 1, 2);
  // Each copy button copies its field's text at the time of the click. The card-number button sits
  // beside row 2 because a card keeps its number in EdEmail. The init-capture field = field is
  // needed because C++17 cannot capture a structured binding directly.
  for (const auto& [button, row, column, field] :
       {std::tuple{&CopyPass, 4, 4, &EdPass}, std::tuple{&CopyNumber, 2, 2, &EdEmail}}) {
    button->setIcon(TresoriaIcon(Icon::CopySecret));
    button->setFocusPolicy(Qt::TabFocus);
    FieldsLayout.addWidget(button, row, column);
    connect(button, &QToolButton::clicked, this,
            [this, field = field] { context_.clipboard.copy(field->text()); });
  }
  CopyPass.setToolTip(QStringLiteral("Copy Password"));
  CopyNumber.setToolTip(QStringLiteral("Copy Card Number"));
  // Added to the dialog so Ctrl+B works from any field; it copies only when the record is a web
  // account.
  CopyUserName.setShortcut(Qt::CTRL | Qt::Key_B);
  addAction(&CopyUserName);
  connect(&CopyUserName, &QAction::triggered, this, [this] {
    if (request_.kind == RecordKind::Web) {
      context_.clipboard.copy(EdUser.text());
    }
  });
  // The lambda reads the name, email and user fields each time it is called, so it yields their
  // current texts rather than those present at construction.
  PassStrength.watch(EdPass, [this] {
    return QStringList{EdName.text(), EdEmail.text(), EdUser.text()};
  });
  FieldsLayout.setColumnStretch(1, 1);
  FieldsLayout.setRowStretch(row - 1, 1);
  EdCardHolder.setMaxLength(300);
  EdNotes.setTabChangesFocus(true);

  SetUpIconButton(SBBrowse, Icon::Browse, QStringLiteral("Browse"));
  SetUpIconButton(SpeedButton1, Icon::Save, QStringLiteral("Save"));
  BottomBar.setFixedHeight(41);
  BottomBarLayout.setContentsMargins(0, 1, 0, 1);
  BottomBarLayout.addWidget(&SBBrowse);
  BottomBarLayout.addStretch(1);
  BottomBarLayout.addWidget(&SpeedButton1);

  Layout.addWidget(&Fields, 1);
  Layout.addWidget(&BottomBar);

  connect(&SpeedButton1, &QToolButton::clicked, this, &TFrmEdit::SpeedButton1Click);
  connect(&SBBrowse, &QToolButton::clicked, this, &TFrmEdit::SBBrowseClick);

  // The fields in their order, so that typing through them never lands on a
  // button; the buttons beside them come after the fields they serve.
  SetTabChain({&EdName, &EdURL, &EdEmail, &EdUser, &EdPass, &EdConfirmPass, &RevealPass, &RevealPin,
               &GeneratePass, &CopyPass, &CopyNumber, &EdCardHolder, &EdNotes, &SBBrowse,
               &SpeedButton1});
}

// Runs only for showings that IsOwnShowing accepts. The snapshot is taken after FormShow so that
// the loaded texts count as unchanged.
void TFrmEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, *context_.forms.mainWindow);
    FormShow();
    shown_ = FormState();
  }
}

// Holds the seven single-line texts, then the notes. A field that is typed into and then reverted
// counts as unchanged.
QStringList TFrmEdit::FormState() {
  QStringList texts;
  for (const QLineEdit* edit : RowEdits()) {
    texts << edit->text();
  }
  return texts << EdNotes.toPlainText();
}

void TFrmEdit::reject() {
  // A refused confirmation keeps the dialog open with the typed texts intact.
  if (FormState() != shown_ &&
      !context_.dialogs.confirm(this, QStringLiteral("Discard changes?"), false)) {
    return;
  }
  QDialog::reject();
}

void TFrmEdit::Open(const EditRequest& request) {
  // request_ must be set before exec, because the showing reads kind, action and id from it.
  request_ = request;
  exec();
}

void TFrmEdit::FormShow() {
  // Runs on every showing, so captions, eyes and visible buttons are set again whenever the kind
  // differs from the last opening.
  const KindLook& look = LookOf(request_.kind);
  const std::array<QLabel*, 6> labels{&LName, &LURL, &LEmail, &LUser, &LPass, &LConfirmPas};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i]->setText(QString::fromLatin1(look.fields[i].caption));
  }
  MaskSecrets();
  GeneratePass.setVisible(request_.kind == RecordKind::Web);
  CopyPass.setVisible(request_.kind == RecordKind::Web);
  CopyNumber.setVisible(request_.kind == RecordKind::Card);
  PassStrength.setVisible(request_.kind == RecordKind::Web);
  LCardHolder.setVisible(look.cardHolder);
  EdCardHolder.setVisible(look.cardHolder);
  SBBrowse.setVisible(look.browse);
  setWindowTitle(QString::fromLatin1(CaptionFor(look, request_.action)));

  // Stays default for Add, for a request without an id, and when loading fails; ShowFields then
  // clears whatever an earlier opening left.
  EditFields fields;
  if (request_.action != EditAction::Add && request_.id) {
    try {
      fields = LoadEditFields(context_.session.connection(), request_.kind, *request_.id);
    } catch (const db::DatabaseError& error) {
      context_.dialogs.error(this, error.text());
    }
  }
  ShowFields(fields);
  EdName.setFocus();
}

// A web account's password with its confirmation behind one eye, a card's CVC
// and PIN behind one each; a bank account's amount and type are no secrets.
void TFrmEdit::MaskSecrets() {
  // For a card, RevealPass covers the CVC in EdPass and RevealPin covers the PIN in EdConfirmPass,
  // both starting masked. For a bank account, RevealPass covers both fields but starts unmasked,
  // and RevealPin covers nothing.
  const bool card = request_.kind == RecordKind::Card;
  if (card) {
    RevealPass.reveal({&EdPass});
    RevealPin.reveal({&EdConfirmPass});
  } else {
    RevealPass.reveal({&EdPass, &EdConfirmPass});
    RevealPin.reveal({});
  }
  RevealPass.startMasked(request_.kind != RecordKind::BankAccount);
  RevealPin.startMasked(card);
}

void TFrmEdit::ShowFields(const EditFields& fields) {
  const KindLook& look = LookOf(request_.kind);
  const std::array<QLineEdit*, 7> rows = RowEdits();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // The seventh row, the card holder, has no table entry and gets 300, the same as its max
    // length set in the constructor.
    const int limit = row < look.fields.size() ? look.fields[row].limit : 300;
    ShowWhole(*rows[row], fields.rows[row], limit);
  }
  EdNotes.showWhole(fields.notes);
}

// Reads every row, hidden ones included, before the card holder is dropped for other kinds.
EditFields TFrmEdit::TypedFields() {
  EditFields fields;
  const std::array<QLineEdit*, 7> rows = RowEdits();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    fields.rows[row] = rows[row]->text();
  }
  if (request_.kind != RecordKind::Card) {
    fields.rows[edit_row::kCardHolder].clear();  // hidden
  }
  fields.notes = EdNotes.toPlainText();
  return fields;
}

std::array<QLineEdit*, 7> TFrmEdit::RowEdits() {
  return {&EdName, &EdURL, &EdEmail, &EdUser, &EdPass, &EdConfirmPass, &EdCardHolder};
}

void TFrmEdit::SpeedButton1Click() {
  const EditFields fields = TypedFields();
  // On a problem, the message is shown, focus goes to the failing row, and nothing is written.
  if (const auto problem = CheckEditFields(request_.kind, fields)) {
    context_.dialogs.error(this, problem->message);
    RowEdits().at(static_cast<std::size_t>(problem->row))->setFocus();
    return;
  }
  // Only Edit updates. Add and Copy pass no id, so a copied record is saved as a new one. An Edit
  // without an id saves nothing and leaves the dialog open.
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
  // Closing through accept reaches done, which emits closed.
  accept();
}

void TFrmEdit::SBBrowseClick() {
  BrowseURL(context_.dialogs, this, EdURL.text(), EdUser.text(), EdPass.text());
}

// Every close, saved or not, refreshes the list of the page.
void TFrmEdit::done(int result) {
  // The base call hides the dialog and sets its result before closed is emitted.
  QDialog::done(result);
  FormClose();
}

void TFrmEdit::FormClose() {
  emit closed(request_.kind);
}

}  // namespace tresoria
