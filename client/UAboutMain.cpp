/*
 * Builds the About box as a fixed-size column of centred labels: title, version, author credit, a
 * clickable e-mail line, OK and, at the foot, a clickable web address. The credit, e-mail and
 * address come from QSettings with built-in fallbacks, read once at construction. The
 * language-dependent texts and the centring over the parent are set in FormShow on each showing.
 * Clicking the e-mail line opens a mail message, and clicking the address opens it only when it is
 * an http or https URL.
 */
#include "UAboutMain.h"

#include "DesktopTools.h"
#include "FormHelpers.h"

#include "Version.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QShowEvent>
#include <QUrl>

namespace tresoria {

namespace {

const QString kEmailPrefix = QStringLiteral("E-mail: ");

// The size is set in pixels, not points, so the texts keep one size relative to the fixed 368 by
// 246 window.
QFont Tahoma(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void SetUpLabel(QLabel& label, int pixels, bool bold = false) {
  label.setAlignment(Qt::AlignCenter);
  label.setFont(Tahoma(pixels, bold));
  // Plain text keeps a setting's text from being read as markup.
  label.setTextFormat(Qt::PlainText);
}

}  // namespace

ClickableLabel::ClickableLabel() {
  setCursor(Qt::PointingHandCursor);
  setForegroundRole(QPalette::Link);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Only a left-button release inside the label counts, so pressing and then dragging off the
  // label cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

AboutDetails ReadAboutDetails() {
  const QSettings settings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"));
  // Each key yields its stored value, or the fallback when the key is absent.
  const auto value = [&settings](const char* key, const char* fallback) {
    return settings.value(QLatin1String(key), QString::fromUtf8(fallback)).toString();
  };
  return {value("About/Author", "Made by Velkor Software"),
          value("About/AuthorBulgarian", "Създадено от Velkor Software"),
          value("About/Email", "tresoria@velkor-software.example"),
          value("About/Url", "https://velkor-software.example/tresoria")};
}

TFrmAboutMain::TFrmAboutMain(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      details_(ReadAboutDetails()) {
  setFixedSize(368, 246);
  SetUpLabel(LTitle, 29, true);
  for (QLabel* label :
       {&LVersion, &LAuthor, static_cast<QLabel*>(&LEmail), static_cast<QLabel*>(&LURL)}) {
    SetUpLabel(*label, 16);
  }
  // These empty labels serve as fixed 13-pixel gaps between the text lines.
  for (QLabel* gap : {&Label1, &Label2, &Label3, &Label5}) {
    gap->setFixedHeight(13);
  }
  // The address sits behind a fixed prefix, which LEmailClick strips by the prefix's length.
  LEmail.setText(kEmailPrefix + details_.email);
  LURL.setText(details_.url);
  BOK.setText(QStringLiteral("OK"));
  BOK.setFont(Tahoma(13, true));
  BOK.setDefault(true);
  Layout.addWidget(&LTitle);
  Layout.addWidget(&Label1);
  Layout.addWidget(&LVersion);
  Layout.addWidget(&Label2);
  Layout.addWidget(&LAuthor);
  Layout.addWidget(&Label3);
  Layout.addWidget(&LEmail);
  Layout.addWidget(&Label5);
  Layout.addWidget(&BOK, 0, Qt::AlignHCenter);
  // The stretch pushes the web address down to the bottom edge of the box.
  Layout.addStretch();
  Layout.addWidget(&LURL);
  connect(&BOK, &QPushButton::clicked, this, &TFrmAboutMain::BOKClick);
  connect(&LEmail, &ClickableLabel::clicked, this, &TFrmAboutMain::LEmailClick);
  connect(&LURL, &ClickableLabel::clicked, this, &TFrmAboutMain::LURLClick);
}

void TFrmAboutMain::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs only when IsOwnShowing accepts this show event.
  if (IsOwnShowing(*this, *event)) {
    FormShow();
  }
}

void TFrmAboutMain::FormShow() {
  const QString version = QString::fromLatin1(kVersion).trimmed();
  // Any LANG other than 1 gives the English texts.
  const bool bulgarian = LANG == 1;
  setWindowTitle(bulgarian ? QStringLiteral("Относно") : QStringLiteral("About"));
  LVersion.setText((bulgarian ? QStringLiteral("Версия ") : QStringLiteral("Version ")) + version);
  LAuthor.setText(bulgarian ? details_.authorBulgarian : details_.author);
  LTitle.setText(QApplication::applicationDisplayName());
  if (parentWidget()) {
    // Centring moves the box's centre onto the centre of the parent's frame.
    move(parentWidget()->frameGeometry().center() - rect().center());
  }
}

void TFrmAboutMain::BOKClick() {
  close();
}

void TFrmAboutMain::LEmailClick() {
  // Dropping as many characters as the prefix holds leaves the bare address.
  const QString address = LEmail.text().mid(kEmailPrefix.size());
  // The box goes with its OK; the helper must not go with it.
  OpenWithDesktop(
      QCoreApplication::instance(),
      QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=" +
                            QUrl::toPercentEncoding(QStringLiteral("Question about Corvelle")),
                        QUrl::StrictMode));
}

void TFrmAboutMain::LURLClick() {
  // A setting may hold anything: only a web page is opened.
  const QUrl url(LURL.text().trimmed(), QUrl::StrictMode);
  // A valid URL with any other scheme, such as file or mailto, is ignored without a message.
  if (url.isValid() &&
      (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
    OpenWithDesktop(QCoreApplication::instance(), url);
  }
}

}  // namespace tresoria
