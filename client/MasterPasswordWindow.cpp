/*
 * Builds and runs the dialog where the owner registers or changes the master password, fills in
 * personal details and sets the server's host, port, user and password. The constructor lays out
 * two grids through addRow, wires the reveal, generate and strength helpers to the password
 * fields, and fixes the Tab order. Each time the dialog itself is shown, onShow clears and masks
 * both master password fields and loads the stored owner record into the other fields. save
 * gathers every field into one form, lets MasterPasswordStore check it, asks before keeping a weak
 * password, stores it, and closes the dialog with accept only when storing succeeded.
 */
#include "client/MasterPasswordWindow.h"

#include "client/FormHelpers.h"
#include "client/Icons.h"
#include "client/core/Countries.h"
#include "client/core/DatabaseSession.h"
#include "client/core/MasterPasswordStore.h"
#include "dialogs/Dialogs.h"

#include <QShowEvent>

#include <exception>
#include <memory>

namespace tresoria {

namespace {

// Changes only the bold flag on a copy of the widget's current font, so its size and family are
// kept; because the weight is then set on the widget itself, a bold parent does not make it bold,
// which addRow relies on.
void SetBold(QWidget& widget, bool bold) {
  QFont font = widget.font();
  font.setBold(bold);
  widget.setFont(font);
}

}  // namespace

MasterPasswordWindow::MasterPasswordWindow(ClientContext& context) : context_(context) {
  NameControls({{&passwordEdit, "passwordEdit"},
                {&passwordEye, "passwordEye"},
                {&confirmPasswordEdit, "confirmPasswordEdit"},
                {&confirmPasswordEye, "confirmPasswordEye"},
                {&generateButton, "generateButton"},
                {&strengthLabel, "strengthLabel"},
                {&nameEdit, "nameEdit"},
                {&phoneEdit, "phoneEdit"},
                {&emailEdit, "emailEdit"},
                {&countryCombo, "countryCombo"},
                {&stateEdit, "stateEdit"},
                {&provinceEdit, "provinceEdit"},
                {&cityEdit, "cityEdit"},
                {&addressEdit, "addressEdit"},
                {&notesEdit, "notesEdit"},
                {&hostEdit, "hostEdit"},
                {&portEdit, "portEdit"},
                {&userEdit, "userEdit"},
                {&serverPasswordEdit, "serverPasswordEdit"},
                {&serverPasswordEye, "serverPasswordEye"},
                {&generateServerPasswordButton, "generateServerPasswordButton"},
                {&saveButton, "saveButton"}});
  setWindowTitle(QStringLiteral("Master Password"));
  resize(533, 632);

  noticeText.setReadOnly(true);
  noticeText.setPlainText(
      QStringLiteral("Please register a master password to start using the application.\n"
                     "NOTE: If the master password is lost the stored data can not be recovered."));
  QPalette warning = noticeText.palette();  // roles set here outlast a change of look
  warning.setColor(QPalette::Text, Qt::red);
  noticeText.setPalette(warning);
  SetBold(noticeText, true);
  // Leaves room for three lines of text for the two-line notice, plus 12 pixels: with a line
  // spacing of 16 pixels the box is 16 * 3 + 12 = 60 pixels high.
  noticeText.setFixedHeight(noticeText.fontMetrics().lineSpacing() * 3 + 12);
  // The notice is read-only text, so it takes no focus and Tab passes over it.
  noticeText.setFocusPolicy(Qt::NoFocus);

  // All three secret fields are set up the same way, each with a limit of 256.
  SetUpMaskedField(passwordEdit, 256);
  SetUpMaskedField(confirmPasswordEdit, 256);
  SetUpMaskedField(serverPasswordEdit, 256);
  // Each eye is bound to its own field, so the password and its confirmation are revealed
  // separately.
  passwordEye.reveal(passwordEdit);
  confirmPasswordEye.reveal(confirmPasswordEdit);
  serverPasswordEye.reveal(serverPasswordEdit);
  // Only this eye also reveals on a click, so the keyboard can reach it too.
  connect(&serverPasswordEye, &QToolButton::clicked, &serverPasswordEdit,
          [this] { serverPasswordEdit.setEchoMode(QLineEdit::Normal); });

  // Editable so that a country can be typed; NoInsert keeps typed text out of the list, so the
  // list stays exactly CountryList() and onShow's exact search only matches names from it.
  countryCombo.setEditable(true);
  countryCombo.setInsertPolicy(QComboBox::NoInsert);
  countryCombo.addItems(CountryList());
  portEdit.setToolTip(QStringLiteral("Default port 21100"));

  // addRow appends a row, so rowCount() - 1 on the next line is the row just added; Generate goes
  // in column 3, after the field in column 1 and the eye in column 2.
  addRow(fieldsLayout, QStringLiteral("Password:"), passwordEdit, &passwordEye);
  fieldsLayout.addWidget(&generateButton, fieldsLayout.rowCount() - 1, 3);
  // One click writes the same generated text into the password and its confirmation, so the two
  // match without retyping.
  generateButton.fills(passwordEdit, &confirmPasswordEdit);
  addRow(fieldsLayout, QStringLiteral("Confirm Pass:"), confirmPasswordEdit, &confirmPasswordEye);
  // The strength label takes column 3 of the confirmation row, under the Generate button.
  fieldsLayout.addWidget(&strengthLabel, fieldsLayout.rowCount() - 1, 3);
  // The name and email are read at each change of the password, not when the label is set up, so
  // values typed later still count in the rating.
  strengthLabel.watch(passwordEdit, [this] {
    return QStringList{nameEdit.text(), emailEdit.text()};
  });
  addRow(fieldsLayout, QStringLiteral("Name:"), nameEdit);
  addRow(fieldsLayout, QStringLiteral("Phone:"), phoneEdit);
  addRow(fieldsLayout, QStringLiteral("Email:"), emailEdit);
  addRow(fieldsLayout, QStringLiteral("Country:"), countryCombo);
  addRow(fieldsLayout, QStringLiteral("State:"), stateEdit);
  addRow(fieldsLayout, QStringLiteral("Province:"), provinceEdit);
  addRow(fieldsLayout, QStringLiteral("City:"), cityEdit);
  addRow(fieldsLayout, QStringLiteral("Address:"), addressEdit);
  addRow(fieldsLayout, QStringLiteral("Notes:"), notesEdit);
  // Only column 1, the fields, grows when the window widens; labels, eyes and buttons keep their
  // width.
  fieldsLayout.setColumnStretch(1, 1);

  // The group title is bold; addRow resets bold on each field, and the Generate button below,
  // which does not go through addRow, is reset on its own.
  SetBold(serverGroup, true);
  addRow(serverLayout, QStringLiteral("Host:"), hostEdit);
  addRow(serverLayout, QStringLiteral("Port:"), portEdit);
  addRow(serverLayout, QStringLiteral("User:"), userEdit);
  addRow(serverLayout, QStringLiteral("Password:"), serverPasswordEdit, &serverPasswordEye);
  serverLayout.addWidget(&generateServerPasswordButton, serverLayout.rowCount() - 1, 3);
  SetBold(generateServerPasswordButton,
          false);  // like the other Generate, not like the group's title
  generateServerPasswordButton.fills(serverPasswordEdit);
  serverLayout.setColumnStretch(1, 1);

  SetUpIconButton(saveButton, Icon::Save, QStringLiteral("Save"), ButtonWidth::Fill);

  layout.addWidget(&noticeText);
  layout.addWidget(&fieldsPanel);
  layout.addWidget(&serverGroup);
  // The stretch takes any spare height, so the panels stay at the top and Save stays at the
  // bottom.
  layout.addStretch(1);
  layout.addWidget(&saveButton);

  connect(&saveButton, &QToolButton::clicked, this, &MasterPasswordWindow::save);
  // A master password that cannot be recovered is never saved unseen.
  connect(&generateButton, &GenerateButton::generated, this, [this] {
    passwordEdit.setEchoMode(QLineEdit::Normal);
    confirmPasswordEdit.setEchoMode(QLineEdit::Normal);
  });

  // Each group's fields in their order, then the buttons that serve them: a
  // Tab typed between two fields must not land on a button, where the next
  // blank would press it (Generate would replace both passwords).
  SetTabChain(
      {&passwordEdit,       &confirmPasswordEdit, &nameEdit,          &phoneEdit,
       &emailEdit,          &countryCombo,        &stateEdit,         &provinceEdit,
       &cityEdit,           &addressEdit,         &notesEdit,         &passwordEye,
       &confirmPasswordEye, &generateButton,      &hostEdit,          &portEdit,
       &userEdit,           &serverPasswordEdit,  &serverPasswordEye, &generateServerPasswordButton,
       &saveButton});
}

// Appends one row at grid.rowCount(): the bold caption in column 0, the field in column 1, and
// either the eye in column 2 or, without an eye, the field spanning columns 1 and 2 so it reaches
// as far as the fields that have one.
void MasterPasswordWindow::addRow(QGridLayout& grid, const QString& caption, QWidget& field,
                                  QWidget* eye) {
  const int row = grid.rowCount();
  auto label = std::make_unique<QLabel>(caption);
  SetBold(*label, true);
  grid.addWidget(label.release(), row, 0);  // the layout's widget owns it from here
  grid.addWidget(&field, row, 1, 1, eye != nullptr ? 1 : 2);
  if (eye != nullptr) {
    grid.addWidget(eye, row, 2);
  }
  // Only the labels are bold; a group's bold title must not reach its fields.
  SetBold(field, false);
}

// The base class handles the event first; onShow runs only when IsOwnShowing judges the event to
// be this dialog's own showing.
void MasterPasswordWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    onShow();
  }
}

void MasterPasswordWindow::onShow() {
  // The stored password is a hash: it is never shown; empty fields keep it.
  passwordEdit.clear();
  confirmPasswordEdit.clear();
  // Masking again undoes a reveal left from an earlier showing, where Generate switched both
  // fields to plain text.
  passwordEdit.setEchoMode(QLineEdit::Password);
  confirmPasswordEdit.setEchoMode(QLineEdit::Password);
  // Default-constructed, so when loading fails the error is shown and the fields are still filled,
  // from this default record, and the window opens.
  OwnerRecord owner;
  try {
    owner = MasterPasswordStore(context_.session.connection()).load();
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
  // findText gives -1 when the stored country is not in the list with exactly this spelling and
  // case; index -1 clears the selection, and the loop below still writes the stored text into the
  // combo's line edit.
  countryCombo.setCurrentIndex(
      countryCombo.findText(owner.country, Qt::MatchExactly | Qt::MatchCaseSensitive));
  // Each stored value is shown whole, so an unchanged Save writes it back as
  // it was; the limits bound only what is typed.
  const struct {
    QLineEdit* field;
    QString text;
    int limit;
  } shown[] = {
      {&nameEdit, owner.name, 200},
      {&phoneEdit, owner.phone, 100},
      {&emailEdit, owner.email, 400},
      {countryCombo.lineEdit(), owner.country, 100},
      {&stateEdit, owner.state, 100},
      {&provinceEdit, owner.province, 100},
      {&cityEdit, owner.city, 200},
      {&addressEdit, owner.address, 400},
      {&notesEdit, owner.comment, 500},
      {&hostEdit, owner.host, 300},
      {&portEdit, owner.port ? QString::number(*owner.port) : QString(), 5},
      {&userEdit, owner.userName, 256},
      {&serverPasswordEdit, owner.password, 256},
  };
  // Each row gives ShowWhole the field, the stored text and the typing limit; the port row turns a
  // missing port into an empty field and otherwise shows the number, e.g. 21100 as "21100", within
  // 5 characters.
  for (const auto& [field, text, limit] : shown) {
    ShowWhole(*field, text, limit);
  }
  passwordEdit.setFocus();
}

// Reads every field into one form, validates it, asks about a weak password, then stores it; the
// dialog closes only through the accept at the end, so each early return leaves it open with the
// typed text.
void MasterPasswordWindow::save() {
  // currentText() of an editable combo is what is typed in it, so a country not in the list is
  // saved as typed.
  const OwnerForm form{.pass = passwordEdit.text(),
                       .confirmPass = confirmPasswordEdit.text(),
                       .name = nameEdit.text(),
                       .phone = phoneEdit.text(),
                       .email = emailEdit.text(),
                       .country = countryCombo.currentText(),
                       .state = stateEdit.text(),
                       .province = provinceEdit.text(),
                       .city = cityEdit.text(),
                       .address = addressEdit.text(),
                       .notes = notesEdit.text(),
                       .host = hostEdit.text(),
                       .port = portEdit.text(),
                       .user = userEdit.text(),
                       .password = serverPasswordEdit.text()};
  try {
    MasterPasswordStore store(context_.session.connection());
    // check is told whether a master password is already stored, which decides, e.g., whether
    // empty password fields may keep the stored one.
    if (const auto problem = MasterPasswordStore::check(form, store.hasPassword())) {
      // The name field is the default target, so a problem in the Name field, or in any field not
      // matched below, focuses it.
      QWidget* focus = &nameEdit;
      switch (problem->field) {
        case OwnerField::Pass:
          focus = &passwordEdit;
          break;
        case OwnerField::ConfirmPass:
          focus = &confirmPasswordEdit;
          break;
        case OwnerField::Port:
          focus = &portEdit;
          break;
        case OwnerField::Name:
          break;
      }
      context_.dialogs.error(this, problem->message);
      focus->setFocus();
      return;
    }
    // Any non-blank password is accepted; a weak one only after a question.
    const Strength strength = EstimateStrength(form.pass, {form.name, form.email});
    // An empty password, which keeps the stored one, skips the question; any other password rated
    // below Fair is saved only if the user confirms.
    if (!form.pass.isEmpty() && strength < Strength::Fair &&
        !context_.dialogs.confirm(
            this,
            QStringLiteral("This master password is %1: it is easy to guess. Save it anyway?")
                .arg(StrengthText(strength).toLower()),
            false)) {
      passwordEdit.setFocus();
      return;
    }
    // Reached only after the checks; an exception thrown while storing is shown below and keeps
    // the dialog open.
    store.save(form);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
    return;
  } catch (const std::exception& error) {
    context_.dialogs.error(this, QString::fromUtf8(error.what()));
    return;
  }
  accept();
}

}  // namespace tresoria
