/*
 * Maps a card's expiry status to its mark and has a delegate put that mark before a cell's text
 * whenever the model's kExpiryRole holds a status; a null role or an unmarked status leaves the
 * cell as the base delegate drew it.
 */
#include "client/ExpiryMark.h"

#include "client/Icons.h"

namespace tresoria {

QIcon ExpiryIcon(ExpiryStatus status) {
  switch (status) {
    case ExpiryStatus::Expiring:
      return TresoriaIcon(Icon::CardExpiring);
    case ExpiryStatus::Expired:
      return TresoriaIcon(Icon::CardExpired);
    default:
      return {};
  }
}

void ExpiryMarkDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QVariant status = index.data(kExpiryRole);
  if (status.isNull()) {
    return;
  }
  const QIcon icon = ExpiryIcon(static_cast<ExpiryStatus>(status.toInt()));
  if (!icon.isNull()) {
    option->icon = icon;
    option->features |= QStyleOptionViewItem::HasDecoration;
    // The mark's side is the font's line height, so it matches the text at any font size.
    const int side = option->fontMetrics.height();
    option->decorationSize = QSize(side, side);
  }
}

}  // namespace tresoria
