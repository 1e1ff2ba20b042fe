#pragma once

// The subscriptions of the selected card, edited in place; each row is written
// as soon as it is posted.

#include "client/ClientContext.h"
#include "client/core/SubscriptionTable.h"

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

class SubscriptionsWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit SubscriptionsWindow(ClientContext& context);

  // Shows the subscriptions of a card, modal.
  void openFor(std::int64_t cardId, const QString& cardName);

  // The text of the current subscription.
  QString itemText() const;

  void addSubscription();
  void deleteSubscription();
  void deleteAllSubscriptions();
  void viewItem();
  void browse();
  void copyValue(SubscriptionTable::Column column);
  void generatePassword();

 signals:
  // The window closed; card `cardId` has `count` subscriptions now.
  void closed(std::int64_t cardId, std::int64_t count);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void onShow();
  bool onClose();
  void startNewRow();
  void fitColumns();
  void postRow();
  int currentRow() const;

  // Controls are members declared parents first (see MainWindow).
  QVBoxLayout layout{this};
  QMenuBar subscriptionMenuBar;
  QMenu itemMenu{QStringLiteral("Menu")};
  // The actions are children of the window, where tests look for them.
  QAction browseAction{QStringLiteral("Browse"), this};
  QAction viewItemAction{QStringLiteral("View Item"), this};
  QMenu contextMenu;
  QAction browseContextAction{QStringLiteral("Browse"), this};
  QAction viewItemContextAction{QStringLiteral("View Item"), this};
  // The current subscription's log-in to the clipboard, never shown; in the
  // menu and the pop-up menu alike.
  QAction copyUserNameAction{QStringLiteral("Copy User Name"), this};
  QAction copyPasswordAction{QStringLiteral("Copy Password"), this};
  // A new random password in the current subscription's Pass cell, as if typed.
  QAction generatePasswordAction{QStringLiteral("Generate Password"), this};
  QLabel cardNameLabel{QStringLiteral("STCardName")};
  SubscriptionTable subscriptions;
  SubscriptionGrid subscriptionGrid;
  QWidget bottomBar;
  QHBoxLayout bottomBarLayout{&bottomBar};
  QPushButton addButton{QStringLiteral("Add")};
  QPushButton deleteButton{QStringLiteral("Delete")};
  QPushButton deleteAllButton{QStringLiteral("Delete All")};
  // Down: the Pass column shows the passwords; each showing starts masked.
  QPushButton showPasswordsButton{QStringLiteral("Show Passwords")};

  ClientContext& context_;
  std::int64_t cardId_ = 0;
  QString cardName_;
};

}  // namespace tresoria
