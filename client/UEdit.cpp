#include "UEdit.h"

namespace tresoria {

TFrmEdit::TFrmEdit(ClientContext& context) : context_(context) {}

}  // namespace tresoria
