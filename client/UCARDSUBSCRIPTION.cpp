#include "UCARDSUBSCRIPTION.h"

namespace tresoria {

TFrmCARDSUBSCRIPTION::TFrmCARDSUBSCRIPTION(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("Subscriptions"));
  resize(1108, 441);
}

}  // namespace tresoria
