#include "UCARDSUBSCRIPTION.h"

#include "AndroidFunctions.h"
#include "Database.h"
#include "Dialogs.h"
#include "FormHelpers.h"
#include "UPasswordMain.h"
#include "UView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

namespace tresoria {

namespace {

using Column = SubscriptionTable::Column;

int InputLimit(int column) {
  switch (column) {
    case Column::Name:
      return 200;
    case Column::Plan:
      return 100;
    case Column::Url:
      return 700;
    case Column::Currency:
      return 3;
    case Column::User:
    case Column::Pass:
      return 256;
    case Column::Comment:
      return 500;
    default:
      return 32767;
  }
}

// Edits a cell as text; a text that does not convert to the column's kind is
// refused with a message, and the cell stays in editing when the user tried
// to leave it with Enter or Tab.
class CellDelegate final : public QStyledItemDelegate {
 public:
  CellDelegate(std::function<void(const QString&)> refuse, QObject* parent)
      : QStyledItemDelegate(parent), refuse_(std::move(refuse)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto editor = std::make_unique<QLineEdit>(parent);
    editor->setMaxLength(InputLimit(index.column()));
    editor->setProperty("column", index.column());
    return editor.release();  // the view owns its editors
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (const auto error = SubscriptionTable::ConversionError(index.column(), text)) {
      refuse_(*error);
      return;
    }
    model->setData(index, text, Qt::EditRole);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      auto* editor = qobject_cast<QLineEdit*>(object);
      if (editor != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter ||
                                key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        if (const auto error = SubscriptionTable::ConversionError(
                editor->property("column").toInt(), editor->text())) {
          refuse_(*error);
          return true;
        }
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  std::function<void(const QString&)> refuse_;
};

}  // namespace

void SubscriptionGrid::commitOpenEditor() {
  if (state() != QAbstractItemView::EditingState) {
    return;
  }
  // The open cell editor is the visible one on the viewport, whether or not
  // the window holds the focus.
  for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
    if (editor->isVisible()) {
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
      return;
    }
  }
}

void SubscriptionGrid::keyPressEvent(QKeyEvent* event) {
  const bool onLastRow =
      !currentIndex().isValid() || currentIndex().row() == model()->rowCount() - 1;
  if (event->key() == Qt::Key_Insert || (event->key() == Qt::Key_Down && onLastRow)) {
    emit newRowRequested();
    return;
  }
  QTableView::keyPressEvent(event);
}

TFrmCARDSUBSCRIPTION::TFrmCARDSUBSCRIPTION(ClientContext& context)
    : QSelCARDSUBSCRIPTION(context.forms.FrmPasswordMain->DB), context_(context) {
  setWindowTitle(QStringLiteral("Subscriptions"));
  resize(1108, 441);
  QFont formFont = font();
  formFont.setPixelSize(12);
  setFont(formFont);

  Menu.addActions({&Browse1, &ViewItem1});
  MainMenu1.addMenu(&Menu);
  PopupFunction.addActions({&Browse2, &ViewItem2});
  Layout.setMenuBar(&MainMenu1);

  STCardName.setAlignment(Qt::AlignCenter);
  STCardName.setFixedHeight(19);

  DBG.setModel(&QSelCARDSUBSCRIPTION);
  DBG.setItemDelegate(
      std::make_unique<CellDelegate>(
          [this](const QString& message) { context_.dialogs.error(this, message); }, &DBG)
          .release());  // owned by the view
  DBG.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                      QAbstractItemView::SelectedClicked);
  DBG.setSelectionMode(QAbstractItemView::SingleSelection);
  DBG.setContextMenuPolicy(Qt::CustomContextMenu);
  DBG.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  DBG.hideColumn(Column::CardId);
  const int character = DBG.fontMetrics().averageCharWidth();
  const std::pair<int, int> widths[] = {
      {Column::Name, 30},    {Column::Plan, 20}, {Column::Url, 35},  {Column::Amount, 20},
      {Column::Currency, 5}, {Column::User, 20}, {Column::Pass, 20}, {Column::Comment, 35}};
  for (const auto& [column, characters] : widths) {
    DBG.setColumnWidth(column, characters * character);
  }

  BDelete.setFixedWidth(75);
  BDeleteAll.setFixedWidth(75);
  BDelete.setAutoDefault(false);
  BDeleteAll.setAutoDefault(false);
  BottomBar.setFixedHeight(41);
  BottomBarLayout.setContentsMargins(4, 0, 4, 0);
  BottomBarLayout.addWidget(&BDelete);
  BottomBarLayout.addStretch(1);
  BottomBarLayout.addWidget(&BDeleteAll);

  Layout.setContentsMargins(0, 0, 0, 0);
  Layout.setSpacing(0);
  Layout.addWidget(&STCardName);
  Layout.addWidget(&DBG, 1);
  Layout.addWidget(&BottomBar);

  connect(&BDelete, &QPushButton::clicked, this, &TFrmCARDSUBSCRIPTION::BDeleteClick);
  connect(&BDeleteAll, &QPushButton::clicked, this, &TFrmCARDSUBSCRIPTION::BDeleteAllClick);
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
  connect(DBG.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TFrmCARDSUBSCRIPTION::PostRow);
}

int TFrmCARDSUBSCRIPTION::CurrentRow() const {
  return DBG.currentIndex().isValid() ? DBG.currentIndex().row() : -1;
}

QString TFrmCARDSUBSCRIPTION::CardName() const {
  const RecordGrid& cards = context_.forms.FrmPasswordMain->StringGridCard;
  return cards.records().cell(cards.selectedRow(), 1);
}

void TFrmCARDSUBSCRIPTION::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) {
    CentreOver(*this, *context_.forms.FrmPasswordMain);
    FormShow();
  }
}

void TFrmCARDSUBSCRIPTION::FormShow() {
  const RecordGrid& cards = context_.forms.FrmPasswordMain->StringGridCard;
  STCardName.setText(QStringLiteral("Subscriptions with ") + CardName());
  try {
    QSelCARDSUBSCRIPTION.load(cards.selectedId().value_or(0));
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
  if (QSelCARDSUBSCRIPTION.rowCount() > 0) {
    DBG.setCurrentIndex(QSelCARDSUBSCRIPTION.index(0, Column::Name));
  }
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
  DBG.commitOpenEditor();
  PostRow();
  const int row = QSelCARDSUBSCRIPTION.startNewRow();
  const QSignalBlocker blocker(DBG.selectionModel());  // the new row is not left yet
  DBG.setCurrentIndex(QSelCARDSUBSCRIPTION.index(row, Column::Name));
  DBG.viewport()->update();
}

QString TFrmCARDSUBSCRIPTION::ReturnItemContent() const {
  const int row = CurrentRow();
  if (row < 0) {
    return QString();
  }
  return SubscriptionText(QSelCARDSUBSCRIPTION.row(row), CardName());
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
  const Subscription& s = QSelCARDSUBSCRIPTION.row(CurrentRow());
  BrowseURL(context_.dialogs, this, s.url, s.user, s.pass);
}

// However the window is closed: a pending row is posted first, and a failure
// keeps the window open.
void TFrmCARDSUBSCRIPTION::done(int result) {
  if (FormClose()) {
    QDialog::done(result);
  }
}

bool TFrmCARDSUBSCRIPTION::FormClose() {
  DBG.commitOpenEditor();
  TFrmPasswordMain& main = *context_.forms.FrmPasswordMain;
  try {
    QSelCARDSUBSCRIPTION.post();
    const std::int64_t count = CountSubscriptions(main.DB, QSelCARDSUBSCRIPTION.cardId());
    main.StringGridCard.setCell(main.StringGridCard.selectedRow(), 6,
                                count > 0 ? QString::number(count) : QString());
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
    return false;
  }
  return true;
}

}  // namespace tresoria
