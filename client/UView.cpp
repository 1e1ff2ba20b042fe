#include "UView.h"

namespace tresoria {

TFrmView::TFrmView(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("View"));
  resize(942, 651);
}

}  // namespace tresoria
