#pragma once

// The About box: the program's title and version, and how to reach its author.
// Made, shown modally and freed on each showing.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tresoria {

// A label that reports a click, for the two links.
class ClickableLabel final : public QLabel {
  Q_OBJECT

 public:
  ClickableLabel();

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The author's details, settings a packager may change ("About/..." keys).
struct AboutDetails {
  QString author;           // the English credit
  QString authorBulgarian;  // the Bulgarian credit
  QString email;
  QString url;
};
AboutDetails ReadAboutDetails();

class AboutBox final : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* owner);

  int language = 0;  // 0 English, 1 Bulgarian

  void onShow();
  void closeBox();
  void openEmail();
  void openWebPage();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Controls are members declared parents first (see MainWindow).
  QVBoxLayout layout{this};
  QLabel titleLabel;
  QLabel gapAfterTitle;
  QLabel versionLabel;
  QLabel gapAfterVersion;
  QLabel authorLabel;
  QLabel gapAfterAuthor;
  ClickableLabel emailLink;
  QLabel gapAfterEmail;
  QPushButton okButton;
  ClickableLabel webLink;

  AboutDetails details_;
};

}  // namespace tresoria
