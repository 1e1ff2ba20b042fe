#pragma once

// The subscriptions of the selected card, edited in place; each row is written
// as soon as it is posted.

#include "ClientContext.h"
#include "SubscriptionTable.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace tresoria {

// The table view of the subscriptions: starts a new row past the last one or on
// Insert, never jumps to another row on typing, and keeps a cell in editing
// while it holds a text that does not convert to its column's kind.
class SubscriptionGrid final : public QTableView {
  Q_OBJECT

 public:
  using QTableView::QTableView;
  // Commits the cell being edited, if any; false, with the cell still in
  // editing and the refusal told, when its text does not convert.
  bool commitOpenEditor();
  // Scrolls a row just added into view, before the view has laid it out.
  void scrollToNew(const QModelIndex& index) {
    updateGeometries();
    scrollTo(index);
  }
  // The width the texts of a column's rows in view need.
  int contentWidth(int column) const { return sizeHintForColumn(column); }
  // The column width a cell editor needs to show `text` whole.
  int editorWidth(const QString& text) const;
  // The text a cell shows: a password masked unless shown.
  QString shownText(const QModelIndex& index) const;
  // Typing edits the current cell or does nothing; it never searches.
  void keyboardSearch(const QString&) override {}

 signals:
  void newRowRequested();
  // A cell's text was refused; `message` says why.
  void cellRefused(const QString& message);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  QLineEdit* openEditor() const;
  static std::optional<QString> Refusal(const QWidget* editor);
  // Tells the refusal once: the focus leaving for the message is no second try.
  void refuse(const QString& message);

  bool refusing_ = false;
};

class TFrmCARDSUBSCRIPTION final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmCARDSUBSCRIPTION(ClientContext& context);

  // Controls are members declared parents first (see TFrmPasswordMain).
  QVBoxLayout Layout{this};
  QMenuBar MainMenu1;
  QMenu Menu{QStringLiteral("Menu")};
  QAction Browse1{QStringLiteral("Browse")};
  QAction ViewItem1{QStringLiteral("View Item")};
  QMenu PopupFunction;
  QAction Browse2{QStringLiteral("Browse")};
  QAction ViewItem2{QStringLiteral("View Item")};
  // The current subscription's log-in to the clipboard, never shown; in the
  // menu and the pop-up menu alike.
  QAction CopyUserName{QStringLiteral("Copy User Name")};
  QAction CopyPassword{QStringLiteral("Copy Password")};
  // A new random password in the current subscription's Pass cell, as if typed.
  QAction GeneratePassword1{QStringLiteral("Generate Password")};
  QLabel STCardName{QStringLiteral("STCardName")};
  SubscriptionTable QSelCARDSUBSCRIPTION;
  SubscriptionGrid DBG;
  QWidget BottomBar;
  QHBoxLayout BottomBarLayout{&BottomBar};
  QPushButton BAdd{QStringLiteral("Add")};
  QPushButton BDelete{QStringLiteral("Delete")};
  QPushButton BDeleteAll{QStringLiteral("Delete All")};
  // Down: the Pass column shows the passwords; each showing starts masked.
  QPushButton BShowPass{QStringLiteral("Show Passwords")};

  // Shows the subscriptions of a card, modal.
  void Open(std::int64_t cardId, const QString& cardName);

  // The text of the current subscription.
  QString ReturnItemContent() const;

  void BAddClick();
  void BDeleteClick();
  void BDeleteAllClick();
  void ViewItem1Click();
  void Browse1Click();
  void CopyValueClick(SubscriptionTable::Column column);
  void GeneratePassword1Click();

 signals:
  // The window closed; the card has `count` subscriptions now.
  void closed(std::int64_t count);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  bool FormClose();
  void StartNewRow();
  void FitColumns();
  void PostRow();
  int CurrentRow() const;

  ClientContext& context_;
  std::int64_t cardId_ = 0;
  QString cardName_;
};

}  // namespace tresoria
