#pragma once

// The mark of a card that has expired or expires within the warning days,
// shown before a cell's text wherever the model gives kExpiryRole.

#include "client/core/CardExpiry.h"

#include <QIcon>
#include <QStyledItemDelegate>

namespace tresoria {

// A null icon for a card that is not marked.
QIcon ExpiryIcon(ExpiryStatus status);

class ExpiryMarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tresoria
