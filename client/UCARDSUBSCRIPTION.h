#pragma once

// The subscriptions of the selected card, edited in place; each row is written
// as soon as it is posted.

#include "ClientContext.h"
#include "SubscriptionTable.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tresoria {

// The table view of the subscriptions: starts a new row past the last one or on
// Insert, and can commit a cell still being edited.
class SubscriptionGrid final : public QTableView {
  Q_OBJECT

 public:
  using QTableView::QTableView;
  void commitOpenEditor();

 signals:
  void newRowRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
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
  QLabel STCardName{QStringLiteral("STCardName")};
  SubscriptionTable QSelCARDSUBSCRIPTION;
  SubscriptionGrid DBG;
  QWidget BottomBar;
  QHBoxLayout BottomBarLayout{&BottomBar};
  QPushButton BDelete{QStringLiteral("Delete")};
  QPushButton BDeleteAll{QStringLiteral("Delete All")};

  // The text of the current subscription.
  QString ReturnItemContent() const;

  void BDeleteClick();
  void BDeleteAllClick();
  void ViewItem1Click();
  void Browse1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  bool FormClose();
  void StartNewRow();
  void PostRow();
  int CurrentRow() const;
  QString CardName() const;

  ClientContext& context_;
};

}  // namespace tresoria
