/*
 * Edits one card's subscriptions in a grid bound to a subscriptions model that reads the session's
 * database connection. openFor stores the card's id and name and runs the window modally; showing
 * it loads the rows, selects the first one and fits the columns. SubscriptionGrid keeps an open
 * cell editor whose text fails SubscriptionTable::ConversionError from reaching the model or
 * losing the cell, and emits cellRefused, which the window shows as an error. Moving to another
 * row posts the row left, and closing commits the open cell, posts, counts the card's
 * subscriptions and emits closed. CellDelegate masks the Pass column while the Show Passwords
 * button is up.
 */
#include "client/SubscriptionsWindow.h"

#include "client/BrowserOpener.h"
#include "client/FormHelpers.h"
#include "client/ItemViewer.h"
#include "client/MainWindow.h"
#include "client/SecretClipboard.h"
#include "client/core/DatabaseSession.h"
#include "client/core/Formats.h"
#include "client/core/PasswordGenerator.h"
#include "common/Database.h"
#include "common/Tables.h"
#include "dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

namespace tresoria {

namespace {

using Column = SubscriptionTable::Column;

// A text cell takes its column's declared width; number and date cells any text.
int InputLimit(int column) {
  // Only a column after CardId and before Count reads a form column, and column c reads
  // formColumns()[c - 1]. Any other column, or a width of zero, gets 32767, the line edit's
  // default maximum length.
  const std::vector<const db::Column*> columns = db::CardSubscriptionTable().formColumns();
  const int width = column > Column::CardId && column < Column::Count
                        ? columns[static_cast<std::size_t>(column - 1)]->width
                        : 0;
  return width > 0 ? width : 32767;
}

// Edits a cell as text, the stored text shown whole. Only a text that
// converts to the column's kind reaches the list; the grid refuses the others.
// The Pass column is masked, in the cell and while it is edited, unless
// `revealed` (the window's Show Passwords button) is down.
class CellDelegate final : public QStyledItemDelegate {
 public:
  // The button is held by reference, so it must outlive the delegate.
  CellDelegate(const QAbstractButton& revealed, QObject* parent)
      : QStyledItemDelegate(parent), revealed_(revealed) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto editor = std::make_unique<QLineEdit>(parent);
    // Refusal reads this property back to choose the column whose conversion rule judges the text.
    editor->setProperty("column", index.column());
    // The echo mode is set only when the editor is made, so toggling Show Passwords does not
    // change an editor that is already open.
    if (masked(index)) {
      editor->setEchoMode(QLineEdit::Password);
    }
    return editor.release();  // the view owns its editors
  }

  // This is the text as the cell paints it after the masking in initStyleOption, so a masked
  // password gives the bullets and not the stored text.
  QString shownText(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    ShowWhole(*static_cast<QLineEdit*>(editor), index.data(Qt::EditRole).toString(),
              InputLimit(index.column()));
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The text goes in unchecked: SubscriptionGrid::commitData has already refused any text that
    // does not convert before Qt calls this.
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // An empty password stays empty, so a blank cell still looks blank, while eight bullets for
    // any other text hide its length.
    if (masked(index) && !option->text.isEmpty()) {
      option->text = QString(8, QChar(0x2022));  // the same for every length
    }
  }

 private:
  bool masked(const QModelIndex& index) const {
    // The button is read at paint time, which is why the window only needs to repaint the viewport
    // when the button is toggled.
    return index.column() == Column::Pass && !revealed_.isChecked();
  }

  const QAbstractButton& revealed_;
};

// A date as wide as any can be in this font: the widest digit in every place.
QString LongestDate(const QFontMetrics& metrics) {
  const QString digits = QStringLiteral("0123456789");
  // The widest digit is chosen by horizontalAdvance; on a tie max_element keeps the earlier digit.
  const QChar widest = *std::max_element(digits.begin(), digits.end(), [&](QChar a, QChar b) {
    return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
  });
  // Any date gives the format's shape. For example, a ten-character date with eight digits becomes
  // those eight places all set to the widest digit, with the separators kept.
  QString date = formats::FormatDate(QDate(2000, 1, 1));
  std::replace_if(
      date.begin(), date.end(), [](QChar c) { return c.isDigit(); }, widest);
  return date;
}

}  // namespace

int SubscriptionGrid::editorWidth(const QString& text) const {
  // As the cell editor measures itself: its text with the line edit's own
  // margins and cursor, inside the style's frame; the grid line takes a pixel.
  constexpr int kLineEditMargins = 2 * 2 + 1;
  // This throwaway line edit uses the viewport's font, the same one the real cell editor gets as a
  // child of the viewport, so their metrics agree.
  QLineEdit probe;
  probe.setFont(viewport()->font());
  QStyleOptionFrame option;
  option.initFrom(&probe);
  option.lineWidth = probe.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &probe);
  const QSize content(probe.fontMetrics().horizontalAdvance(text) + kLineEditMargins,
                      probe.fontMetrics().height());
  const int gridLine = showGrid() ? 1 : 0;
  // sizeFromContents adds the style's frame around the text plus margins. For example, a text
  // advance of 60 gives content 65 wide before the frame, and one pixel more when the grid lines
  // are shown.
  return probe.style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, &probe).width() +
         gridLine;
}

QString SubscriptionGrid::shownText(const QModelIndex& index) const {
  // Precondition: the grid's item delegate is the CellDelegate that the window's constructor
  // installs.
  return static_cast<const CellDelegate*>(itemDelegate())->shownText(index);
}

QLineEdit* SubscriptionGrid::openEditor() const {
  if (state() != QAbstractItemView::EditingState) {
    return nullptr;
  }
  // The open cell editor is the visible one on the viewport, whether or not
  // the window holds the focus.
  for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
    if (editor->isVisible()) {
      return editor;
    }
  }
  return nullptr;
}

std::optional<QString> SubscriptionGrid::Refusal(const QWidget* editor) {
  // Only a line edit can be refused; any other editor gives no error. A returned value means the
  // text is refused, and the value is the message.
  const auto* line = qobject_cast<const QLineEdit*>(editor);
  if (line == nullptr) {
    return std::nullopt;
  }
  return SubscriptionTable::ConversionError(line->property("column").toInt(), line->text());
}

void SubscriptionGrid::refuse(const QString& message) {
  // A re-entry while the message is being handled is dropped, so one refused text raises one
  // message even if handling that message triggers another commit.
  if (refusing_) {
    return;
  }
  refusing_ = true;
  emit cellRefused(message);
  refusing_ = false;
}

// Returns true when no cell is open or its text was committed and the editor closed. It returns
// false, leaving the editor open with the focus, when the text is refused.
bool SubscriptionGrid::commitOpenEditor() {
  QLineEdit* editor = openEditor();
  if (editor == nullptr) {
    return true;
  }
  if (const auto error = Refusal(editor)) {
    refuse(*error);
    editor->setFocus();
    return false;
  }
  commitData(editor);
  // NoHint closes the editor without moving on to another cell.
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

void SubscriptionGrid::commitData(QWidget* editor) {
  // Qt commits through here when the editor loses focus or a key ends the edit, so a refused text
  // never reaches the model by any of these ways.
  if (const auto error = Refusal(editor)) {
    refuse(*error);
    return;
  }
  QTableView::commitData(editor);
}

// A refused text stays in its cell, still in editing; Escape drops it.
void SubscriptionGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Escape arrives as RevertModelCache and always closes. A refused text instead keeps its editor,
  // and the focus goes back on the next event-loop pass, with the editor as context so the call is
  // dropped if the editor is deleted first.
  if (hint != QAbstractItemDelegate::RevertModelCache && Refusal(editor)) {
    QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
    return;
  }
  QTableView::closeEditor(editor, hint);
}

void SubscriptionGrid::mousePressEvent(QMouseEvent* event) {
  // Another cell is not taken while the open one holds a refused text.
  if (QLineEdit* editor = openEditor(); editor != nullptr && Refusal(editor)) {
    // Accepting the press keeps the view from changing the current cell or opening another editor.
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void SubscriptionGrid::keyPressEvent(QKeyEvent* event) {
  if (QLineEdit* editor = openEditor()) {
    // Keys the cell editor passed on (Up, Down, Page Up...) would leave the
    // cell; Return, Tab and Escape are the delegate's to handle.
    static const std::array kLeaving{Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                     Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    const bool leaving =
        std::find(kLeaving.begin(), kLeaving.end(), event->key()) != kLeaving.end();
    // Only keys that would leave the cell are checked, so typing or Backspace can still correct a
    // refused text.
    if (const auto error = leaving ? Refusal(editor) : std::nullopt) {
      refuse(*error);
      editor->setFocus();
      event->accept();
      return;
    }
    // Typed while the grid itself holds the focus: the open cell takes it.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
        indexAt(editor->geometry().center()) == currentIndex()) {
      editor->setFocus();
      QCoreApplication::sendEvent(editor, event);
      return;
    }
  }
  // With no current index this counts as the last row too, so Down in an empty grid asks for a new
  // row.
  const bool onLastRow =
      !currentIndex().isValid() || currentIndex().row() == model()->rowCount() - 1;
  // Insert on any row, or Down on the last row, starts a row instead of moving, and the key is not
  // passed to the view.
  if (event->key() == Qt::Key_Insert || (event->key() == Qt::Key_Down && onLastRow)) {
    emit newRowRequested();
    return;
  }
  QTableView::keyPressEvent(event);
}

SubscriptionsWindow::SubscriptionsWindow(ClientContext& context)
    : subscriptions(context.session.connection(), this), context_(context) {
  NameControls({{&browseAction, "browseAction"},
                {&viewItemAction, "viewItemAction"},
                {&browseContextAction, "browseContextAction"},
                {&viewItemContextAction, "viewItemContextAction"},
                {&copyUserNameAction, "copyUserNameAction"},
                {&copyPasswordAction, "copyPasswordAction"},
                {&generatePasswordAction, "generatePasswordAction"},
                {&cardNameLabel, "cardNameLabel"},
                {&subscriptions, "subscriptions"},
                {&subscriptionGrid, "subscriptionGrid"},
                {&addButton, "addButton"},
                {&deleteButton, "deleteButton"},
                {&deleteAllButton, "deleteAllButton"},
                {&showPasswordsButton, "showPasswordsButton"}});
  setWindowTitle(QStringLiteral("Subscriptions"));
  resize(1108, 441);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

  // The shortcuts are added to the window as well as to the menus, so they work while the window
  // is active without a menu open.
  copyUserNameAction.setShortcut(Qt::CTRL | Qt::Key_B);
  copyPasswordAction.setShortcut(Qt::CTRL | Qt::Key_C);
  addActions({&copyUserNameAction, &copyPasswordAction});
  itemMenu.addActions({&browseAction, &viewItemAction, &copyUserNameAction, &copyPasswordAction,
                       &generatePasswordAction});
  subscriptionMenuBar.addMenu(&itemMenu);
  contextMenu.addActions({&browseContextAction, &viewItemContextAction, &copyUserNameAction,
                          &copyPasswordAction, &generatePasswordAction});
  connect(&generatePasswordAction, &QAction::triggered, this,
          &SubscriptionsWindow::generatePassword);
  connect(&copyUserNameAction, &QAction::triggered, this, [this] { copyValue(Column::User); });
  connect(&copyPasswordAction, &QAction::triggered, this, [this] { copyValue(Column::Pass); });
  layout.setMenuBar(&subscriptionMenuBar);

  cardNameLabel.setAlignment(Qt::AlignCenter);
  cardNameLabel.setFixedHeight(19);

  subscriptionGrid.setModel(&subscriptions);
  LeaveCopyToTheWindow(subscriptionGrid);
  // owned by the view
  subscriptionGrid.setItemDelegate(
      std::make_unique<CellDelegate>(showPasswordsButton, &subscriptionGrid).release());
  // Editing starts on typing, on the platform edit key, or on a click on the cell that is already
  // selected.
  subscriptionGrid.setEditTriggers(QAbstractItemView::AnyKeyPressed |
                                   QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::SelectedClicked);
  subscriptionGrid.setSelectionMode(QAbstractItemView::SingleSelection);
  subscriptionGrid.setContextMenuPolicy(Qt::CustomContextMenu);
  subscriptionGrid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  subscriptionGrid.horizontalHeader()->setStretchLastSection(true);
  subscriptionGrid.hideColumn(Column::CardId);

  // With autoDefault off, none of these buttons becomes the dialog's default, so Return in the
  // grid does not press one.
  for (QPushButton* button : {&addButton, &deleteButton, &deleteAllButton}) {
    button->setFixedWidth(75);
    button->setAutoDefault(false);
  }
  addButton.setToolTip(QStringLiteral("New subscription (Insert)"));
  bottomBar.setFixedHeight(41);
  bottomBarLayout.setContentsMargins(4, 0, 4, 0);
  bottomBarLayout.addWidget(&addButton);
  bottomBarLayout.addWidget(&deleteButton);
  bottomBarLayout.addStretch(1);
  showPasswordsButton.setCheckable(true);
  showPasswordsButton.setAutoDefault(false);
  bottomBarLayout.addWidget(&showPasswordsButton);
  bottomBarLayout.addWidget(&deleteAllButton);

  layout.setContentsMargins(0, 0, 0, 0);
  layout.setSpacing(0);
  layout.addWidget(&cardNameLabel);
  layout.addWidget(&subscriptionGrid, 1);
  layout.addWidget(&bottomBar);

  connect(&addButton, &QPushButton::clicked, this, &SubscriptionsWindow::addSubscription);
  connect(&deleteButton, &QPushButton::clicked, this, &SubscriptionsWindow::deleteSubscription);
  connect(&deleteAllButton, &QPushButton::clicked, this,
          &SubscriptionsWindow::deleteAllSubscriptions);
  // Masking is decided at paint time, so a repaint is all that toggling needs.
  connect(&showPasswordsButton, &QPushButton::toggled, &subscriptionGrid,
          [this] { subscriptionGrid.viewport()->update(); });
  for (QAction* view : {&viewItemAction, &viewItemContextAction}) {
    connect(view, &QAction::triggered, this, &SubscriptionsWindow::viewItem);
  }
  for (QAction* browse : {&browseAction, &browseContextAction}) {
    connect(browse, &QAction::triggered, this, &SubscriptionsWindow::browse);
  }
  connect(&subscriptionGrid, &QTableView::doubleClicked, this, &SubscriptionsWindow::viewItem);
  connect(&subscriptionGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    contextMenu.popup(subscriptionGrid.viewport()->mapToGlobal(at));
  });
  connect(&subscriptionGrid, &SubscriptionGrid::newRowRequested, this,
          &SubscriptionsWindow::startNewRow);
  connect(&subscriptionGrid, &SubscriptionGrid::cellRefused, this,
          [this](const QString& message) { context_.dialogs.error(this, message); });
  // The selection model exists only after setModel, so this connection must follow it. It posts
  // the row being left each time the current row changes.
  connect(subscriptionGrid.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &SubscriptionsWindow::postRow);
  // Rows typed into the table are fitted at once, not at the next showing.
  connect(&subscriptions, &QAbstractItemModel::rowsInserted, this,
          &SubscriptionsWindow::fitColumns);
  // Every change to the rows or their data refits the columns, including deletions and reloads.
  connect(&subscriptions, &QAbstractItemModel::rowsRemoved, this, &SubscriptionsWindow::fitColumns);
  connect(&subscriptions, &QAbstractItemModel::dataChanged, this, &SubscriptionsWindow::fitColumns);
  connect(&subscriptions, &QAbstractItemModel::modelReset, this, &SubscriptionsWindow::fitColumns);
}

int SubscriptionsWindow::currentRow() const {
  return subscriptionGrid.currentIndex().isValid() ? subscriptionGrid.currentIndex().row() : -1;
}

void SubscriptionsWindow::openFor(std::int64_t cardId, const QString& cardName) {
  // The id and name must be set before exec, because the show that exec triggers loads by them.
  cardId_ = cardId;
  cardName_ = cardName;
  exec();
}

void SubscriptionsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, context_.windows.main());
    onShow();
  }
}

void SubscriptionsWindow::onShow() {
  // Passwords are masked again at each opening.
  showPasswordsButton.setChecked(false);
  cardNameLabel.setText(QStringLiteral("Subscriptions with ") + cardName_);
  try {
    // A failed load is reported and the window still opens.
    subscriptions.load(cardId_);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
  if (subscriptions.rowCount() > 0) {
    subscriptionGrid.setCurrentIndex(subscriptions.index(0, Column::Name));
  }
  fitColumns();
}

// Each column as wide as its header and its texts, but no wider than its
// design width, so that every column fits the window; the notes take the rest.
// Dates all have one length: their column shows the longest whole, also
// while it is edited.
void SubscriptionsWindow::fitColumns() {
  // For example, with an average character width of 7 pixels, Name is capped at 30 × 7 = 210
  // pixels unless its header is wider.
  const int character = subscriptionGrid.fontMetrics().averageCharWidth();
  const std::pair<int, int> designWidths[] = {
      {Column::Name, 30},    {Column::Plan, 20}, {Column::Url, 35},  {Column::Amount, 20},
      {Column::Currency, 5}, {Column::User, 20}, {Column::Pass, 20}, {Column::Comment, 35}};
  for (const auto& [column, characters] : designWidths) {
    const int header = subscriptionGrid.horizontalHeader()->sectionSizeHint(column);
    const int content = std::min(subscriptionGrid.contentWidth(column), characters * character);
    subscriptionGrid.setColumnWidth(column, std::max(header, content));
  }
  // The Date column is never narrower than an editor holding the widest possible date, so editing
  // a date never clips it.
  subscriptionGrid.setColumnWidth(
      Column::Date,
      std::max({subscriptionGrid.horizontalHeader()->sectionSizeHint(Column::Date),
                subscriptionGrid.contentWidth(Column::Date),
                subscriptionGrid.editorWidth(LongestDate(subscriptionGrid.fontMetrics()))}));
}

// Leaving a row posts it.
void SubscriptionsWindow::postRow() {
  try {
    // A failure is reported and the row stays in the model.
    subscriptions.post();
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void SubscriptionsWindow::startNewRow() {
  // A refused text in the open cell stops the new row. The pending row, if any, is posted before
  // another one starts.
  if (!subscriptionGrid.commitOpenEditor()) {
    return;
  }
  postRow();
  const int row = subscriptions.startNewRow();
  const QModelIndex name = subscriptions.index(row, Column::Name);
  {
    const QSignalBlocker blocker(subscriptionGrid.selectionModel());  // the new row is not left yet
    subscriptionGrid.setCurrentIndex(name);
  }
  subscriptionGrid.scrollToNew(name);
  subscriptionGrid.viewport()->update();
}

// The visible way to start a row, for a list that is still empty too.
void SubscriptionsWindow::addSubscription() {
  startNewRow();
  // The editor opens only if a new row is actually pending, which it is not when the open cell's
  // text was refused.
  if (subscriptions.hasPendingRow()) {
    subscriptionGrid.setFocus();
    subscriptionGrid.edit(subscriptionGrid.currentIndex());
  }
}

QString SubscriptionsWindow::itemText() const {
  const int row = currentRow();
  if (row < 0) {
    return QString();
  }
  return SubscriptionText(subscriptions.row(row), cardName_);
}

void SubscriptionsWindow::deleteSubscription() {
  // Nothing is asked when there is no row or no current row.
  if (subscriptions.rowCount() == 0 || currentRow() < 0) {
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are you sure?"), false)) {
    return;
  }
  try {
    // The current row is read again after the dialog, which is modal for this window.
    subscriptions.deleteRow(currentRow());
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void SubscriptionsWindow::deleteAllSubscriptions() {
  if (subscriptions.rowCount() == 0) {
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are you sure?"), false)) {
    return;
  }
  try {
    subscriptions.deleteAll();
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void SubscriptionsWindow::viewItem() {
  if (subscriptions.rowCount() == 0 || currentRow() < 0) {
    return;
  }
  context_.windows.viewer().showText(itemText());
}

void SubscriptionsWindow::browse() {
  if (subscriptions.rowCount() == 0 || currentRow() < 0) {
    return;
  }
  const int row = currentRow();
  // The URL, user name and password of the current row go to the browser helper together.
  OpenInBrowser(context_.dialogs, this, subscriptions.text(row, Column::Url),
                subscriptions.text(row, Column::User), subscriptions.text(row, Column::Pass));
}

void SubscriptionsWindow::copyValue(SubscriptionTable::Column column) {
  const int row = currentRow();
  if (row < 0 || row >= subscriptions.rowCount()) {
    return;
  }
  context_.clipboard.copy(subscriptions.text(row, column));
}

void SubscriptionsWindow::generatePassword() {
  const int row = currentRow();
  // Committing the open cell first means an edit still in progress cannot later overwrite the
  // generated password, and a refused text cancels the generation.
  if (row < 0 || row >= subscriptions.rowCount() || !subscriptionGrid.commitOpenEditor()) {
    return;
  }
  subscriptions.setData(subscriptions.index(row, Column::Pass),
                        GeneratePassword(GeneratorSettings::FromSettings()), Qt::EditRole);
}

// However the window is closed: a pending row is posted first, and a failure
// keeps the window open.
void SubscriptionsWindow::done(int result) {
  // Accept, reject, Escape and the title bar's close button all end a QDialog through done, so
  // this check covers each of them.
  if (onClose()) {
    QDialog::done(result);
  }
}

bool SubscriptionsWindow::onClose() {
  // A refused text in the open cell keeps the window open with it.
  if (!subscriptionGrid.commitOpenEditor()) {
    return false;
  }
  // The count stays 0 when the card has been deleted.
  std::int64_t count = 0;
  try {
    subscriptions.post();
    // Counting after the post means a row just posted is included.
    count = CountSubscriptions(context_.session.connection(), cardId_);
  } catch (const CardDeleted& error) {
    // Staying open would only say it again at every try to close.
    context_.dialogs.error(this, error.text());
  } catch (const db::DatabaseError& error) {
    // Any other database error keeps the window open so the user can correct the row.
    context_.dialogs.error(this, error.text());
    return false;
  }
  // This is emitted on each close that gets through, with the card's id and its count of
  // subscriptions.
  emit closed(cardId_, count);
  return true;
}

}  // namespace tresoria
