#pragma once

#include "ClientContext.h"

#include <QDialog>

namespace tresoria {

// Created once at start; its controls and actions arrive with their own work.
class TFrmEdit final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEdit(ClientContext& context);

 private:
  ClientContext& context_;
};

}  // namespace tresoria
