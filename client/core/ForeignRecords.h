#pragma once

// How a login or card of another password manager becomes a record of the
// wallet. A login becomes a web account: NAME, URL, USER, PASS, and COMMENT
// from its notes with what has no column appended in a short block of
// "label: value" lines. A custom field named "email" fills EMAIL, even when
// empty; without one, a user name that looks like an e-mail address does. A
// card becomes a card: its brand the CARDTYPE, the number without spaces or
// dashes, the expiry as MM/YY. A value longer than its column takes (as the
// table describes it) is refused, never cut.

#include "client/core/ForeignItem.h"
#include "common/Record.h"

namespace tresoria {

// Throws ForeignFileError naming the item's place and the column.
db::Record RecordOf(const ForeignItem& item);

}  // namespace tresoria
