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

class TFrmAboutMain final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAboutMain(QWidget* owner);

  int LANG = 0;  // 0 English, 1 Bulgarian

  // Controls are members declared parents first (see TFrmPasswordMain).
  QVBoxLayout Layout{this};
  QLabel LTitle;
  QLabel Label1;
  QLabel LVersion;
  QLabel Label2;
  QLabel LAuthor;
  QLabel Label3;
  ClickableLabel LEmail;
  QLabel Label5;
  QPushButton BOK;
  ClickableLabel LURL;

  void FormShow();
  void BOKClick();
  void LEmailClick();
  void LURLClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AboutDetails details_;
};

}  // namespace tresoria
