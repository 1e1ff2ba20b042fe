/*
 * Registers or changes the master password, and edits the owner details and server settings kept
 * with it. The constructor lays out two grids with AddRow. It also ties the reveal buttons, both
 * generators and the strength label to their fields, and fixes the tab order. Each showing clears
 * the two master-password fields and loads the stored OwnerRecord into every other field. Save
 * gathers all fields into an OwnerForm, and MasterPasswordStore::check reports the first problem
 * along with the field to focus. A weak password is saved only after the user agrees; then the
 * form is saved and the dialog closes with accept.
 */
#include "UMasterPassword.h"

#include "Countries.h"
#include "DatabaseSession.h"
#include "Dialogs.h"
#include "FormHelpers.h"
#include "Icons.h"
#include "MasterPasswordStore.h"

#include <QShowEvent>

#include <exception>
#include <memory>

namespace tresoria {

namespace {

// Setting a font also reaches child widgets that have no font of their own. That is why AddRow and
// GenerateServerPass undo bold after GroupServer is made bold.
void SetBold(QWidget& widget, bool bold) {
  QFont font = widget.font();
  font.setBold(bold);
  widget.setFont(font);
}

}  // namespace

TFrmMasterPassword::TFrmMasterPassword(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("Master Password"));
  resize(533, 632);

  MemoInfo.setReadOnly(true);
  MemoInfo.setPlainText(
      QStringLiteral("Please register a master password to start using the application.\n"
                     "NOTE: If the master password is lost the stored data can not be recovered."));
  QPalette warning = MemoInfo.palette();  // roles set here outlast a change of look
  warning.setColor(QPalette::Text, Qt::red);
  MemoInfo.setPalette(warning);
  SetBold(MemoInfo, true);
  // Three line spacings plus 12 pixels for frame and margins leave room for the notice without
  // scrolling; for example, a 16-pixel line spacing gives 60 pixels.
  MemoInfo.setFixedHeight(MemoInfo.fontMetrics().lineSpacing() * 3 + 12);
  // The notice is read-only and stays out of the focus chain, so Tab never stops on it.
  MemoInfo.setFocusPolicy(Qt::NoFocus);

  SetUpMaskedField(EdPass, 256);
  SetUpMaskedField(EdConfirmPass, 256);
  SetUpMaskedField(EdPassword, 256);
  BitBtn1.reveal(EdPass);
  BitBtn2.reveal(EdConfirmPass);
  BitBtn3.reveal(EdPassword);
  // Only this eye also reveals on a click, so the keyboard can reach it too.
  connect(&BitBtn3, &QToolButton::clicked, &EdPassword,
          [this] { EdPassword.setEchoMode(QLineEdit::Normal); });

  ComboCountry.setEditable(true);
  // Text typed into the combo stays in its edit line and is never added to the list of countries.
  ComboCountry.setInsertPolicy(QComboBox::NoInsert);
  ComboCountry.addItems(CountryList());
  EdPort.setToolTip(QStringLiteral("Default port 21100"));

  AddRow(FieldsLayout, QStringLiteral("Password:"), EdPass, &BitBtn1);
  // rowCount() - 1 is the row AddRow has just filled, so Generate sits in column 3, beside the
  // password and its eye.
  FieldsLayout.addWidget(&GeneratePass, FieldsLayout.rowCount() - 1, 3);
  // Generate fills both the password and its confirmation, so the two fields match.
  GeneratePass.fills(EdPass, &EdConfirmPass);
  AddRow(FieldsLayout, QStringLiteral("Confirm Pass:"), EdConfirmPass, &BitBtn2);
  FieldsLayout.addWidget(&PassStrength, FieldsLayout.rowCount() - 1, 3);
  // The name and email are read as they stand at each check, the same words SBSaveClick passes to
  // EstimateStrength. The label and the question asked at save time therefore judge alike.
  PassStrength.watch(EdPass, [this] { return QStringList{EdName.text(), EdEmail.text()}; });
  AddRow(FieldsLayout, QStringLiteral("Name:"), EdName);
  AddRow(FieldsLayout, QStringLiteral("Phone:"), EdPhone);
  AddRow(FieldsLayout, QStringLiteral("Email:"), EdEmail);
  AddRow(FieldsLayout, QStringLiteral("Country:"), ComboCountry);
  AddRow(FieldsLayout, QStringLiteral("State:"), EdState);
  AddRow(FieldsLayout, QStringLiteral("Province:"), EdProvince);
  AddRow(FieldsLayout, QStringLiteral("City:"), EdCity);
  AddRow(FieldsLayout, QStringLiteral("Address:"), EdAddress);
  AddRow(FieldsLayout, QStringLiteral("Notes:"), EdNotes);
  FieldsLayout.setColumnStretch(1, 1);

  SetBold(GroupServer, true);
  AddRow(ServerLayout, QStringLiteral("Host:"), EdHost);
  AddRow(ServerLayout, QStringLiteral("Port:"), EdPort);
  AddRow(ServerLayout, QStringLiteral("User:"), EdUser);
  AddRow(ServerLayout, QStringLiteral("Password:"), EdPassword, &BitBtn3);
  ServerLayout.addWidget(&GenerateServerPass, ServerLayout.rowCount() - 1, 3);
  SetBold(GenerateServerPass, false);  // like the other Generate, not like the group's title
  // The server generator fills only the server password, which has no confirmation field.
  GenerateServerPass.fills(EdPassword);
  ServerLayout.setColumnStretch(1, 1);

  SetUpIconButton(SBSave, Icon::Save, QStringLiteral("Save"), ButtonWidth::Fill);

  Layout.addWidget(&MemoInfo);
  Layout.addWidget(&Fields);
  Layout.addWidget(&GroupServer);
  Layout.addStretch(1);
  Layout.addWidget(&SBSave);

  connect(&SBSave, &QToolButton::clicked, this, &TFrmMasterPassword::SBSaveClick);
  // A master password that cannot be recovered is never saved unseen.
  connect(&GeneratePass, &GenerateButton::generated, this, [this] {
    EdPass.setEchoMode(QLineEdit::Normal);
    EdConfirmPass.setEchoMode(QLineEdit::Normal);
  });

  // The confirmation follows the password directly: a Tab typed between the
  // two must not land on Generate, where the next blank would replace both.
  SetTabChain({&EdPass,     &EdConfirmPass, &BitBtn1,    &BitBtn2,      &GeneratePass,
               &EdName,     &EdPhone,       &EdEmail,    &ComboCountry, &EdState,
               &EdProvince, &EdCity,        &EdAddress,  &EdNotes,      &EdHost,
               &EdPort,     &EdUser,        &EdPassword, &BitBtn3,      &GenerateServerPass,
               &SBSave});
}

void TFrmMasterPassword::AddRow(QGridLayout& grid, const QString& caption, QWidget& field,
                                QWidget* eye) {
  // rowCount grows with each call, so each caption and field go on a new row after the last one;
  // the first call uses row 0.
  const int row = grid.rowCount();
  auto label = std::make_unique<QLabel>(caption);
  SetBold(*label, true);
  grid.addWidget(label.release(), row, 0);  // the layout's widget owns it from here
  // Without an eye the field spans columns 1 and 2; with one, column 2 holds the eye.
  grid.addWidget(&field, row, 1, 1, eye != nullptr ? 1 : 2);
  if (eye != nullptr) {
    grid.addWidget(eye, row, 2);
  }
  // Only the labels are bold; a group's bold title must not reach its fields.
  SetBold(field, false);
}

void TFrmMasterPassword::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    FormShow();
  }
}

void TFrmMasterPassword::FormShow() {
  // The stored password is a hash: it is never shown; empty fields keep it.
  EdPass.clear();
  EdConfirmPass.clear();
  // Echo mode is reset because a Generate in an earlier showing switched both fields to Normal.
  EdPass.setEchoMode(QLineEdit::Password);
  EdConfirmPass.setEchoMode(QLineEdit::Password);
  // If load throws, the default-constructed record stays, and its values are what the fields show
  // after the error.
  OwnerRecord owner;
  try {
    owner = MasterPasswordStore(context_.session.connection()).load();
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
  // findText gives -1 when no entry matches exactly and case-sensitively, which clears the
  // selection; the loop below then puts the stored text into the combo's own line edit.
  ComboCountry.setCurrentIndex(
      ComboCountry.findText(owner.country, Qt::MatchExactly | Qt::MatchCaseSensitive));
  // Each stored value is shown whole, so an unchanged Save writes it back as
  // it was; the limits bound only what is typed.
  const struct {
    QLineEdit* field;
    QString text;
    int limit;
  } shown[] = {
      {&EdName, owner.name, 200},
      {&EdPhone, owner.phone, 100},
      {&EdEmail, owner.email, 400},
      {ComboCountry.lineEdit(), owner.country, 100},
      {&EdState, owner.state, 100},
      {&EdProvince, owner.province, 100},
      {&EdCity, owner.city, 200},
      {&EdAddress, owner.address, 400},
      {&EdNotes, owner.comment, 500},
      {&EdHost, owner.host, 300},
      {&EdPort, owner.port ? QString::number(*owner.port) : QString(), 5},
      {&EdUser, owner.userName, 256},
      {&EdPassword, owner.password, 256},
  };
  for (const auto& [field, text, limit] : shown) {
    ShowWhole(*field, text, limit);
  }
  EdPass.setFocus();
}

void TFrmMasterPassword::SBSaveClick() {
  // The port is gathered as text; turning it into a number and checking it is left to
  // MasterPasswordStore::check.
  const OwnerForm form{.pass = EdPass.text(),
                       .confirmPass = EdConfirmPass.text(),
                       .name = EdName.text(),
                       .phone = EdPhone.text(),
                       .email = EdEmail.text(),
                       .country = ComboCountry.currentText(),
                       .state = EdState.text(),
                       .province = EdProvince.text(),
                       .city = EdCity.text(),
                       .address = EdAddress.text(),
                       .notes = EdNotes.text(),
                       .host = EdHost.text(),
                       .port = EdPort.text(),
                       .user = EdUser.text(),
                       .password = EdPassword.text()};
  try {
    MasterPasswordStore store(context_.session.connection());
    // check is told whether a password is already stored, because blank password fields keep a
    // stored one (see FormShow).
    if (const auto problem = MasterPasswordStore::check(form, store.hasPassword())) {
      // Name is the fallback focus; the Name case leaves it as it is.
      QWidget* focus = &EdName;
      switch (problem->field) {
        case OwnerField::Pass:
          focus = &EdPass;
          break;
        case OwnerField::ConfirmPass:
          focus = &EdConfirmPass;
          break;
        case OwnerField::Port:
          focus = &EdPort;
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
    // A blank password, which keeps the stored one, is never questioned; any other password rated
    // below Fair needs a yes. For example, a Weak rating puts "weak" into the message.
    if (!form.pass.isEmpty() && strength < Strength::Fair &&
        !context_.dialogs.confirm(
            this,
            QStringLiteral("This master password is %1: it is easy to guess. Save it anyway?")
                .arg(StrengthText(strength).toLower()),
            false)) {
      EdPass.setFocus();
      return;
    }
    // Saving inside the try means a database error leaves the dialog open with everything that was
    // typed.
    store.save(form);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
    return;
  } catch (const std::exception& error) {
    context_.dialogs.error(this, QString::fromUtf8(error.what()));
    return;
  }
  // Reached only after a successful save, so exec returns Accepted only when something was
  // written.
  accept();
}

}  // namespace tresoria
