/*
 * Shows an About dialog whose author, e-mail and web address come from settings, and defines
 * ClickableLabel, a label that emits clicked on a left click. The constructor builds the fixed
 * layout once; onShow fills the title, version and author each time the box is shown, in the
 * language then chosen, and centres it on its owner. The e-mail and web labels open the mail
 * program and the browser through OpenWithDesktop.
 */
#include "client/AboutBox.h"

#include "client/DesktopTools.h"
#include "client/FormHelpers.h"

#include "client/core/Settings.h"
#include "common/Version.h"

#include <QApplication>
#include <QMouseEvent>

#include <QShowEvent>
#include <QUrl>

namespace tresoria {

namespace {

const QString kEmailPrefix = QStringLiteral("E-mail: ");

QFont Tahoma(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void SetUpLabel(QLabel& label, int pixels, bool bold = false) {
  label.setAlignment(Qt::AlignCenter);
  label.setFont(Tahoma(pixels, bold));
  // Plain text, so a setting that holds markup is shown as written.
  label.setTextFormat(Qt::PlainText);
}

}  // namespace

ClickableLabel::ClickableLabel() {
  setCursor(Qt::PointingHandCursor);
  setForegroundRole(QPalette::Link);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // clicked is emitted only when the left button is released inside the label, so pressing and
  // dragging off it does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

AboutDetails ReadAboutDetails() {
  const Settings settings;
  // Read once, when the box is constructed; a setting changed afterwards shows only in a new box.
  return {settings.text(Setting::AboutAuthor), settings.text(Setting::AboutAuthorBulgarian),
          settings.text(Setting::AboutEmail), settings.text(Setting::AboutUrl)};
}

AboutBox::AboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      details_(ReadAboutDetails()) {
  NameControls({{&titleLabel, "titleLabel"},
                {&versionLabel, "versionLabel"},
                {&authorLabel, "authorLabel"},
                {&emailLink, "emailLink"},
                {&okButton, "okButton"},
                {&webLink, "webLink"}});
  setFixedSize(368, 246);
  SetUpLabel(titleLabel, 29, true);
  for (QLabel* label : {&versionLabel, &authorLabel, static_cast<QLabel*>(&emailLink),
                        static_cast<QLabel*>(&webLink)}) {
    SetUpLabel(*label, 16);
  }
  // Fixed 13-pixel empty labels keep the spacing between the text lines.
  for (QLabel* gap : {&gapAfterTitle, &gapAfterVersion, &gapAfterAuthor, &gapAfterEmail}) {
    gap->setFixedHeight(13);
  }
  emailLink.setText(kEmailPrefix + details_.email);
  webLink.setText(details_.url);
  okButton.setText(QStringLiteral("OK"));
  okButton.setFont(Tahoma(13, true));
  okButton.setDefault(true);
  layout.addWidget(&titleLabel);
  layout.addWidget(&gapAfterTitle);
  layout.addWidget(&versionLabel);
  layout.addWidget(&gapAfterVersion);
  layout.addWidget(&authorLabel);
  layout.addWidget(&gapAfterAuthor);
  layout.addWidget(&emailLink);
  layout.addWidget(&gapAfterEmail);
  layout.addWidget(&okButton, 0, Qt::AlignHCenter);
  // The stretch pushes the web link to the bottom of the fixed-size box.
  layout.addStretch();
  layout.addWidget(&webLink);
  connect(&okButton, &QPushButton::clicked, this, &AboutBox::closeBox);
  connect(&emailLink, &ClickableLabel::clicked, this, &AboutBox::openEmail);
  connect(&webLink, &ClickableLabel::clicked, this, &AboutBox::openWebPage);
}

void AboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    onShow();
  }
}

void AboutBox::onShow() {
  const QString version = QString::fromLatin1(kVersion).trimmed();
  // A `language` of 1 picks the Bulgarian-named texts, the author included; any other value gives
  // the English ones. Since this runs on every showing, a language changed between showings takes
  // effect.
  const bool bulgarian = language == 1;
  setWindowTitle(bulgarian ? QStringLiteral("Относно") : QStringLiteral("About"));
  versionLabel.setText((bulgarian ? QStringLiteral("Версия ") : QStringLiteral("Version ")) +
                       version);
  authorLabel.setText(bulgarian ? details_.authorBulgarian : details_.author);
  titleLabel.setText(QApplication::applicationDisplayName());
  if (parentWidget()) {
    // Places the box so its centre meets the centre of the owner's frame.
    move(parentWidget()->frameGeometry().center() - rect().center());
  }
}

void AboutBox::closeBox() {
  close();
}

void AboutBox::openEmail() {
  // The address is read back from the label by cutting off the prefix.
  const QString address = emailLink.text().mid(kEmailPrefix.size());
  // The box goes with its OK; the helper must not go with it.
  OpenWithDesktop(
      QCoreApplication::instance(),
      QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=" +
                            QUrl::toPercentEncoding(QStringLiteral("Question about Corvelle")),
                        QUrl::StrictMode));
}

void AboutBox::openWebPage() {
  // A setting may hold anything: only a web page is opened.
  const QUrl url(webLink.text().trimmed(), QUrl::StrictMode);
  // Only a URL valid in strict mode with an http or https scheme is opened; anything else, a
  // mailto or file URL included, does nothing.
  if (url.isValid() &&
      (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
    OpenWithDesktop(QCoreApplication::instance(), url);
  }
}

}  // namespace tresoria
