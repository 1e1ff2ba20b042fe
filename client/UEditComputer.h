#pragma once

#include "ClientContext.h"

#include <QDialog>

namespace tresoria {

// Created once at start; its controls and actions arrive with their own work.
class TFrmEditComputer final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditComputer(ClientContext& context);

 private:
  ClientContext& context_;
};

}  // namespace tresoria
