// The main window's record lists and what it does with the selected record.

#include "client/MainWindow.h"

#include "client/BrowserOpener.h"
#include "client/ComputerEditor.h"
#include "client/ItemViewer.h"
#include "client/RecordEditor.h"
#include "client/SecretClipboard.h"
#include "client/SubscriptionsWindow.h"
#include "client/core/DatabaseSession.h"
#include "client/core/DeleteRecord.h"
#include "client/core/EditRecord.h"
#include "client/core/ItemText.h"
#include "dialogs/Dialogs.h"

namespace tresoria {

void MainWindow::refillList(RecordKind kind) {
  try {
    RecordList list = LoadRecordList(context_.session.connection(), kind);
    // The expiry watch is set from the current settings before the rows arrive, so they are marked
    // by it. On a DatabaseError, the grid and the tab caption keep their old contents.
    gridOf(kind).watchExpiry(ExpiryWatch::FromSettings(*clock_));
    pageTabs.setTabText(pageTabs.indexOf(&pageOf(kind)), list.caption);
    gridOf(kind).setRecords(std::move(list));
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void MainWindow::emptyLists() {
  for (const RecordKind kind :
       {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
    RecordGrid& grid = gridOf(kind);
    // The kind's value indexes the four-entry array, one slot per kind.
    selectedBeforeLock_[static_cast<std::size_t>(kind)] = grid.selectedId();
    // The header is kept, so the grid keeps its columns while it shows no rows.
    grid.setRecords(RecordList{ListHeader(kind), {}, {}});
  }
  listsEmptied_ = true;
}

void MainWindow::refillLists() {
  // Cleared first, so showOutsideChanges works again. Selections are restored from the ids that
  // the last emptyLists saved.
  listsEmptied_ = false;
  for (const RecordKind kind :
       {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
    refillList(kind);
    if (const auto id = selectedBeforeLock_[static_cast<std::size_t>(kind)]) {
      gridOf(kind).selectId(*id);
    }
  }
}

void MainWindow::showOutsideChanges() {
  // Returning here means no record text is read before the login or while the lists are emptied
  // for the lock.
  if (!isVisible() || listsEmptied_) {
    return;
  }
  for (const RecordKind kind :
       {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
    RecordGrid& grid = gridOf(kind);
    // The selected id is taken before the refill, since setRecords replaces the rows it points
    // into.
    const std::optional<std::int64_t> selected = grid.selectedId();
    refillList(kind);
    if (selected) {
      grid.selectId(*selected);
    }
  }
}

void MainWindow::refillWebList() {
  refillList(RecordKind::Web);
}

void MainWindow::refillCardList() {
  refillList(RecordKind::Card);
}

void MainWindow::refillBankAccountList() {
  refillList(RecordKind::BankAccount);
}

void MainWindow::refillComputerList() {
  refillList(RecordKind::Computer);
}

bool MainWindow::hasRecords(const RecordGrid* grid) const {
  // A null grid stands for all four lists.
  if (grid != nullptr) {
    return grid->hasRecords();
  }
  return webList.hasRecords() || cardList.hasRecords() || bankAccountList.hasRecords() ||
         computerList.hasRecords();
}

void MainWindow::findInList(RecordGrid& grid, const QString& text) {
  grid.find(text);
}

QString MainWindow::itemText(RecordKind kind, std::int64_t id, bool forEmail) {
  return tresoria::ItemTextForViewOrMail(context_.session.connection(), kind, id, forEmail);
}

void MainWindow::viewItem() {
  const std::optional<std::int64_t> id = activeGrid().selectedId();
  // Both a record in the list and a selection are needed; otherwise nothing is shown.
  if (!hasRecords(&activeGrid()) || !id) {
    return;
  }
  try {
    const QString text = itemText(activeKind(), *id, false);
    context_.windows.viewer().showText(text);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void MainWindow::openSubscriptions() {
  const std::optional<std::int64_t> card = cardList.selectedId();
  if (activeKind() == RecordKind::Card && hasRecords(&cardList) && card) {
    // Column 1 of the selected card row goes to the window along with the card's ID.
    context_.windows.subscriptions().openFor(*card,
                                             cardList.records().cell(cardList.selectedRow(), 1));
  }
}

void MainWindow::deleteRecord() {
  // Rows another program changed are shown before anything is deleted: the
  // selected ID may name another record by now.
  try {
    // When the file was written or replaced from outside, the delete is abandoned, and the user
    // selects again among the current rows.
    if (const auto change = context_.session.followFile();
        change == DatabaseSession::OutsideChange::Written ||
        change == DatabaseSession::OutsideChange::Replaced) {
      return;
    }
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  const std::optional<std::int64_t> id = activeGrid().selectedId();
  if (!hasRecords(&activeGrid()) || !id) {
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  const RecordKind kind = activeKind();
  // The list is read again even after a failed delete, so it matches the database.
  try {
    DeleteRecord(context_.session.connection(), kind, *id);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
  refillList(kind);
}

void MainWindow::search() {
  findInList(activeGrid(), searchEdit.text());
}

void MainWindow::browse() {
  const std::optional<std::int64_t> id = webList.selectedId();
  if (activeKind() != RecordKind::Web || !hasRecords(&webList) || !id) {
    return;
  }
  try {
    const RecordForm account = LoadForm(context_.session.connection(), RecordKind::Web, *id);
    OpenInBrowser(context_.dialogs, this, account.text(QStringLiteral("URL")),
                  account.text(QStringLiteral("USER")), account.text(QStringLiteral("PASS")));
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void MainWindow::showCopyCommands() {
  const RecordKind kind = activeKind();
  copyUserNameAction.setVisible(kind == RecordKind::Web);
  copyPasswordAction.setVisible(kind == RecordKind::Web);
  copyCardNumberAction.setVisible(kind == RecordKind::Card);
  copySecretButton.setVisible(kind == RecordKind::Web || kind == RecordKind::Card);
  // On the web page the button's tooltip reads "Copy Password", on the card page "Copy Card
  // Number"; on the other pages it is hidden.
  copySecretButton.setToolTip(kind == RecordKind::Card ? copyCardNumberAction.text()
                                                       : copyPasswordAction.text());
}

void MainWindow::copyValue(RecordKind kind, const char* column) {
  const std::optional<std::int64_t> id = gridOf(kind).selectedId();
  // Nothing is copied when the kind's page is not the one shown, e.g. the card number key pressed
  // on the web page.
  if (activeKind() != kind || !id) {
    return;
  }
  try {
    context_.clipboard.copy(RecordValue(context_.session.connection(), kind, *id, column));
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void MainWindow::openEditor(EditAction action) {
  // The enum is stored as its integer value.
  lastEditAction = static_cast<int>(action);
  const EditRequest request{activeKind(), action,
                            action == EditAction::Add ? std::nullopt : activeGrid().selectedId()};
  if (request.kind == RecordKind::Computer) {
    context_.windows.computerEditor().openFor(request);
  } else {
    context_.windows.editor().openFor(request);
  }
}

// The editors tell when they close; the list they worked on refills, and the
// card's count of subscriptions is rewritten as a fill would write it.
void MainWindow::follow(SubscriptionsWindow& window) {
  // By the card's ID: the list may have been refilled meanwhile, and the card
  // may be gone.
  connect(&window, &SubscriptionsWindow::closed, this,
          [this](std::int64_t cardId, std::int64_t count) {
            // rowOfId gives a negative row when the card is gone. A count of 3 writes "3", and 0
            // clears the cell.
            if (const int row = cardList.rowOfId(cardId); row >= 0) {
              cardList.setCell(row, ListLayoutFor(RecordKind::Card).markColumn,
                               count > 0 ? QString::number(count) : QString());
            }
          });
}

void MainWindow::follow(RecordEditor& editor) {
  // The editor's closed signal supplies the kind whose list is read again.
  connect(&editor, &RecordEditor::closed, this, &MainWindow::refillList);
}

void MainWindow::follow(ComputerEditor& editor) {
  connect(&editor, &ComputerEditor::closed, this, [this] {
    // The computer list is read again only while its page is shown.
    if (activeKind() == RecordKind::Computer) {
      refillComputerList();
    }
  });
}

// Add opens the editor whether or not the list holds records.
void MainWindow::addRecord() {
  openEditor(EditAction::Add);
}

void MainWindow::editRecord() {
  // No editor is opened on an empty page.
  if (hasRecords(&activeGrid())) {
    openEditor(EditAction::Edit);
  }
}

void MainWindow::copyRecord() {
  if (hasRecords(&activeGrid())) {
    openEditor(EditAction::Copy);
  }
}

}  // namespace tresoria
