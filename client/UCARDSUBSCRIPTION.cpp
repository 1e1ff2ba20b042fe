#include "UCARDSUBSCRIPTION.h"

#include "AndroidFunctions.h"
#include "Database.h"
#include "DatabaseSession.h"
#include "Dialogs.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "PasswordGenerator.h"
#include "SecretClipboard.h"
#include "Tables.h"
#include "UView.h"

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
  CellDelegate(const QAbstractButton& revealed, QObject* parent)
      : QStyledItemDelegate(parent), revealed_(revealed) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto editor = std::make_unique<QLineEdit>(parent);
    editor->setProperty("column", index.column());
    if (masked(index)) {
      editor->setEchoMode(QLineEdit::Password);
    }
    return editor.release();  // the view owns its editors
  }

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
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (masked(index) && !option->text.isEmpty()) {
      option->text = QString(8, QChar(0x2022));  // the same for every length
    }
  }

 private:
  bool masked(const QModelIndex& index) const {
    return index.column() == Column::Pass && !revealed_.isChecked();
  }

  const QAbstractButton& revealed_;
};

// A date as wide as any can be in this font: the widest digit in every place.
QString LongestDate(const QFontMetrics& metrics) {
  const QString digits = QStringLiteral("0123456789");
  const QChar widest = *std::max_element(digits.begin(), digits.end(), [&](QChar a, QChar b) {
    return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
  });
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
  QLineEdit probe;
  probe.setFont(viewport()->font());
  QStyleOptionFrame option;
  option.initFrom(&probe);
  option.lineWidth = probe.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &probe);
  const QSize content(probe.fontMetrics().horizontalAdvance(text) + kLineEditMargins,
                      probe.fontMetrics().height());
  const int gridLine = showGrid() ? 1 : 0;
  return probe.style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, &probe).width() +
         gridLine;
}

QString SubscriptionGrid::shownText(const QModelIndex& index) const {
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
  const auto* line = qobject_cast<const QLineEdit*>(editor);
  if (line == nullptr) {
    return std::nullopt;
  }
  return SubscriptionTable::ConversionError(line->property("column").toInt(), line->text());
}

void SubscriptionGrid::refuse(const QString& message) {
  if (refusing_) {
    return;
  }
  refusing_ = true;
  emit cellRefused(message);
  refusing_ = false;
}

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
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

void SubscriptionGrid::commitData(QWidget* editor) {
  if (const auto error = Refusal(editor)) {
    refuse(*error);
    return;
  }
  QTableView::commitData(editor);
}

// A refused text stays in its cell, still in editing; Escape drops it.
void SubscriptionGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (hint != QAbstractItemDelegate::RevertModelCache && Refusal(editor)) {
    QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
    return;
  }
  QTableView::closeEditor(editor, hint);
}

void SubscriptionGrid::mousePressEvent(QMouseEvent* event) {
  // Another cell is not taken while the open one holds a refused text.
  if (QLineEdit* editor = openEditor(); editor != nullptr && Refusal(editor)) {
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
  const bool onLastRow =
      !currentIndex().isValid() || currentIndex().row() == model()->rowCount() - 1;
  if (event->key() == Qt::Key_Insert || (event->key() == Qt::Key_Down && onLastRow)) {
    emit newRowRequested();
    return;
  }
  QTableView::keyPressEvent(event);
}

TFrmCARDSUBSCRIPTION::TFrmCARDSUBSCRIPTION(ClientContext& context)
    : QSelCARDSUBSCRIPTION(context.session.connection()), context_(context) {
  setWindowTitle(QStringLiteral("Subscriptions"));
  resize(1108, 441);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

  CopyUserName.setShortcut(Qt::CTRL | Qt::Key_B);
  CopyPassword.setShortcut(Qt::CTRL | Qt::Key_C);
  addActions({&CopyUserName, &CopyPassword});
  Menu.addActions({&Browse1, &ViewItem1, &CopyUserName, &CopyPassword, &GeneratePassword1});
  MainMenu1.addMenu(&Menu);
  PopupFunction.addActions(
      {&Browse2, &ViewItem2, &CopyUserName, &CopyPassword, &GeneratePassword1});
  connect(&GeneratePassword1, &QAction::triggered, this,
          &TFrmCARDSUBSCRIPTION::GeneratePassword1Click);
  connect(&CopyUserName, &QAction::triggered, this, [this] { CopyValueClick(Column::User); });
  connect(&CopyPassword, &QAction::triggered, this, [this] { CopyValueClick(Column::Pass); });
  Layout.setMenuBar(&MainMenu1);

  STCardName.setAlignment(Qt::AlignCenter);
  STCardName.setFixedHeight(19);

  DBG.setModel(&QSelCARDSUBSCRIPTION);
  LeaveCopyToTheWindow(DBG);
  // owned by the view
  DBG.setItemDelegate(std::make_unique<CellDelegate>(BShowPass, &DBG).release());
  DBG.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                      QAbstractItemView::SelectedClicked);
  DBG.setSelectionMode(QAbstractItemView::SingleSelection);
  DBG.setContextMenuPolicy(Qt::CustomContextMenu);
  DBG.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  DBG.horizontalHeader()->setStretchLastSection(true);
  DBG.hideColumn(Column::CardId);

  for (QPushButton* button : {&BAdd, &BDelete, &BDeleteAll}) {
    button->setFixedWidth(75);
    button->setAutoDefault(false);
  }
  BAdd.setToolTip(QStringLiteral("New subscription (Insert)"));
  BottomBar.setFixedHeight(41);
  BottomBarLayout.setContentsMargins(4, 0, 4, 0);
  BottomBarLayout.addWidget(&BAdd);
  BottomBarLayout.addWidget(&BDelete);
  BottomBarLayout.addStretch(1);
  BShowPass.setCheckable(true);
  BShowPass.setAutoDefault(false);
  BottomBarLayout.addWidget(&BShowPass);
  BottomBarLayout.addWidget(&BDeleteAll);

  Layout.setContentsMargins(0, 0, 0, 0);
  Layout.setSpacing(0);
  Layout.addWidget(&STCardName);
  Layout.addWidget(&DBG, 1);
  Layout.addWidget(&BottomBar);

  connect(&BAdd, &QPushButton::clicked, this, &TFrmCARDSUBSCRIPTION::BAddClick);
  connect(&BDelete, &QPushButton::clicked, this, &TFrmCARDSUBSCRIPTION::BDeleteClick);
  connect(&BDeleteAll, &QPushButton::clicked, this, &TFrmCARDSUBSCRIPTION::BDeleteAllClick);
  connect(&BShowPass, &QPushButton::toggled, &DBG, [this] { DBG.viewport()->update(); });
  for (QAction* view : {&ViewItem1, &ViewItem2}) {
    connect(view, &QAction::triggered, this, &TFrmCARDSUBSCRIPTION::ViewItem1Click);
  }
  for (QAction* browse : {&Browse1, &Browse2}) {
    connect(browse, &QAction::triggered, this, &TFrmCARDSUBSCRIPTION::Browse1Click);
  }
  connect(&DBG, &QTableView::doubleClicked, this, &TFrmCARDSUBSCRIPTION::ViewItem1Click);
  connect(&DBG, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupFunction.popup(DBG.viewport()->mapToGlobal(at)); });
  connect(&DBG, &SubscriptionGrid::newRowRequested, this, &TFrmCARDSUBSCRIPTION::StartNewRow);
  connect(&DBG, &SubscriptionGrid::cellRefused, this,
          [this](const QString& message) { context_.dialogs.error(this, message); });
  connect(DBG.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TFrmCARDSUBSCRIPTION::PostRow);
  // Rows typed into the table are fitted at once, not at the next showing.
  connect(&QSelCARDSUBSCRIPTION, &QAbstractItemModel::rowsInserted, this,
          &TFrmCARDSUBSCRIPTION::FitColumns);
  connect(&QSelCARDSUBSCRIPTION, &QAbstractItemModel::rowsRemoved, this,
          &TFrmCARDSUBSCRIPTION::FitColumns);
  connect(&QSelCARDSUBSCRIPTION, &QAbstractItemModel::dataChanged, this,
          &TFrmCARDSUBSCRIPTION::FitColumns);
  connect(&QSelCARDSUBSCRIPTION, &QAbstractItemModel::modelReset, this,
          &TFrmCARDSUBSCRIPTION::FitColumns);
}

int TFrmCARDSUBSCRIPTION::CurrentRow() const {
  return DBG.currentIndex().isValid() ? DBG.currentIndex().row() : -1;
}

void TFrmCARDSUBSCRIPTION::Open(std::int64_t cardId, const QString& cardName) {
  cardId_ = cardId;
  cardName_ = cardName;
  exec();
}

void TFrmCARDSUBSCRIPTION::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, *context_.forms.mainWindow);
    FormShow();
  }
}

void TFrmCARDSUBSCRIPTION::FormShow() {
  BShowPass.setChecked(false);
  STCardName.setText(QStringLiteral("Subscriptions with ") + cardName_);
  try {
    QSelCARDSUBSCRIPTION.load(cardId_);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
  if (QSelCARDSUBSCRIPTION.rowCount() > 0) {
    DBG.setCurrentIndex(QSelCARDSUBSCRIPTION.index(0, Column::Name));
  }
  FitColumns();
}

// Each column as wide as its header and its texts, but no wider than its
// design width, so that every column fits the window; the notes take the rest.
// Dates all have one length: their column shows the longest whole, also
// while it is edited.
void TFrmCARDSUBSCRIPTION::FitColumns() {
  const int character = DBG.fontMetrics().averageCharWidth();
  const std::pair<int, int> designWidths[] = {
      {Column::Name, 30},    {Column::Plan, 20}, {Column::Url, 35},  {Column::Amount, 20},
      {Column::Currency, 5}, {Column::User, 20}, {Column::Pass, 20}, {Column::Comment, 35}};
  for (const auto& [column, characters] : designWidths) {
    const int header = DBG.horizontalHeader()->sectionSizeHint(column);
    const int content = std::min(DBG.contentWidth(column), characters * character);
    DBG.setColumnWidth(column, std::max(header, content));
  }
  DBG.setColumnWidth(Column::Date, std::max({DBG.horizontalHeader()->sectionSizeHint(Column::Date),
                                             DBG.contentWidth(Column::Date),
                                             DBG.editorWidth(LongestDate(DBG.fontMetrics()))}));
}

// Leaving a row posts it.
void TFrmCARDSUBSCRIPTION::PostRow() {
  try {
    QSelCARDSUBSCRIPTION.post();
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void TFrmCARDSUBSCRIPTION::StartNewRow() {
  if (!DBG.commitOpenEditor()) {
    return;
  }
  PostRow();
  const int row = QSelCARDSUBSCRIPTION.startNewRow();
  const QModelIndex name = QSelCARDSUBSCRIPTION.index(row, Column::Name);
  {
    const QSignalBlocker blocker(DBG.selectionModel());  // the new row is not left yet
    DBG.setCurrentIndex(name);
  }
  DBG.scrollToNew(name);
  DBG.viewport()->update();
}

// The visible way to start a row, for a list that is still empty too.
void TFrmCARDSUBSCRIPTION::BAddClick() {
  StartNewRow();
  if (QSelCARDSUBSCRIPTION.hasPendingRow()) {
    DBG.setFocus();
    DBG.edit(DBG.currentIndex());
  }
}

QString TFrmCARDSUBSCRIPTION::ReturnItemContent() const {
  const int row = CurrentRow();
  if (row < 0) {
    return QString();
  }
  return SubscriptionText(QSelCARDSUBSCRIPTION.row(row), cardName_);
}

void TFrmCARDSUBSCRIPTION::BDeleteClick() {
  if (QSelCARDSUBSCRIPTION.rowCount() == 0 || CurrentRow() < 0) {
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are you sure?"), false)) {
    return;
  }
  try {
    QSelCARDSUBSCRIPTION.deleteRow(CurrentRow());
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void TFrmCARDSUBSCRIPTION::BDeleteAllClick() {
  if (QSelCARDSUBSCRIPTION.rowCount() == 0) {
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are you sure?"), false)) {
    return;
  }
  try {
    QSelCARDSUBSCRIPTION.deleteAll();
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void TFrmCARDSUBSCRIPTION::ViewItem1Click() {
  if (QSelCARDSUBSCRIPTION.rowCount() == 0 || CurrentRow() < 0) {
    return;
  }
  context_.forms.FrmView->ShowText(ReturnItemContent());
}

void TFrmCARDSUBSCRIPTION::Browse1Click() {
  if (QSelCARDSUBSCRIPTION.rowCount() == 0 || CurrentRow() < 0) {
    return;
  }
  const int row = CurrentRow();
  BrowseURL(context_.dialogs, this, QSelCARDSUBSCRIPTION.text(row, Column::Url),
            QSelCARDSUBSCRIPTION.text(row, Column::User),
            QSelCARDSUBSCRIPTION.text(row, Column::Pass));
}

void TFrmCARDSUBSCRIPTION::CopyValueClick(SubscriptionTable::Column column) {
  const int row = CurrentRow();
  if (row < 0 || row >= QSelCARDSUBSCRIPTION.rowCount()) {
    return;
  }
  context_.clipboard.copy(QSelCARDSUBSCRIPTION.text(row, column));
}

void TFrmCARDSUBSCRIPTION::GeneratePassword1Click() {
  const int row = CurrentRow();
  if (row < 0 || row >= QSelCARDSUBSCRIPTION.rowCount() || !DBG.commitOpenEditor()) {
    return;
  }
  QSelCARDSUBSCRIPTION.setData(QSelCARDSUBSCRIPTION.index(row, Column::Pass),
                               GeneratePassword(GeneratorSettings::FromSettings()), Qt::EditRole);
}

// However the window is closed: a pending row is posted first, and a failure
// keeps the window open.
void TFrmCARDSUBSCRIPTION::done(int result) {
  if (FormClose()) {
    QDialog::done(result);
  }
}

bool TFrmCARDSUBSCRIPTION::FormClose() {
  // A refused text in the open cell keeps the window open with it.
  if (!DBG.commitOpenEditor()) {
    return false;
  }
  std::int64_t count = 0;
  try {
    QSelCARDSUBSCRIPTION.post();
    count = CountSubscriptions(context_.session.connection(), cardId_);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
    return false;
  }
  emit closed(count);
  return true;
}

}  // namespace tresoria
