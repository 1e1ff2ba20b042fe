#include "UEditComputer.h"

namespace tresoria {

TFrmEditComputer::TFrmEditComputer(ClientContext& context) : context_(context) {}

}  // namespace tresoria
