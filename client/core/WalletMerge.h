#pragma once

// A three-way merge of two wallets, the local one and the server's, against
// the wallet both last had in common (the base). The rules:
//
// Records of each kind, and the rows of each child table (a card's
// CARDSUBSCRIPTION, a computer's COMPUTERIP and COMPUTERPASSWORD), are matched
// by ID against the base.
// - Changed on one side only: that side's row.
// - Changed on both: field by field against the base; a field changed on one
//   side takes that side's value, one changed alike on both takes it, and one
//   changed differently on both keeps the server's value. Such a record also
//   comes back as the local version, a new record named
//   "<name> (conflict <host> <yyyy-MM-dd>)" with the local children; the
//   children of that record then add no copies of their own. A child row that
//   conflicts under a record that does not comes back as a local copy so named
//   under the merged record.
// - Deleted on one side and unchanged on the other: deleted. Deleted on one side
//   and changed on the other: kept, as the changing side has it. For a record,
//   "changed" counts its children: a card whose subscriptions changed was
//   changed. Rows that differ only in their IDs are unchanged.
// - New on one side: added. Rows new on both sides are merged as without a
//   base (below): a pair equal in every field is kept once, under the server's
//   ID, and the server's row keeps an ID both sides gave; the local one gets a
//   new ID and its children follow it. So the children that the computer editor
//   writes anew at each save are not doubled when both sides saved the same.
// - Children follow their record: they go where it goes, under its ID, and a
//   child whose record is missing from its own file never appears.
// - The owner record (MASTERPASSWORD: master password, server settings) is the
//   local one, the server's only when the local file has none; the report says
//   when the server's differed.
//
// Without a base (a first contact, or a base lost) every record counts as new
// on both sides: records equal in every field but the ID are kept once, with the
// union of their children (equal children once), all others from both sides are
// kept. Text that is NULL and text that is empty are one value throughout, as
// every list and editor shows them.
//
// The date in the suffix is ISO (yyyy-MM-dd): it reads and sorts the same in
// every language.
//
// IDs: a row keeps the ID it had where it can, the server's first; any other
// gets a new one above every ID and sequence of the three files, and the
// result's sequences start above them too.
//
// Unique indexes (those the schema declares, read from the result file): the
// row nearest the server's file keeps its values: a row as the server has it,
// then a row merged with changes made here, then a row only this side has, then
// conflict copies. A later row that would clash is kept too, and the conflict
// suffix ends its name and the first column of the index it clashed on (the
// card type of a card, the IBAN of a bank account, the name of a computer); when
// that value is taken as well, the suffix carries a number: "(conflict <host>
// <yyyy-MM-dd> 2)". Such a row is reported as a conflict.

#include "client/core/RecordKind.h"

#include <QDate>
#include <QString>

#include <vector>

namespace tresoria {

struct MergeConflict {
  enum class Cause {
    BothChanged,  // a field changed differently on both sides: a local copy was added
    UniqueClash,  // the row would have clashed on a unique index: it was renamed
  };
  RecordKind kind = RecordKind::Web;  // of the record, or of the record that owns the child row
  QString table;                      // the table of the row, e.g. "CARDSUBSCRIPTION"
  Cause cause = Cause::BothChanged;
  QString name;              // the row's name before the merge
  QString conflictCopyName;  // its name in the result
};

struct MergeReport {
  // Rows of the result (records and their child rows, one each) compared with
  // the same rows of the local file, their IDs aside: each that the merge
  // added, changed or removed there counts in fromServer (a change that came
  // from the server). Compared with the server's file likewise, they count in
  // fromHere (a change made here that the server's file lacks). A row merged
  // from changes of both sides counts in both; one both sides changed alike, in
  // neither. A child row removed with its record counts too. Conflict copies
  // count only in `conflicts`, and a conflict suffix that cleared a unique
  // index is not a change here; the owner row counts only in ownerDiffered.
  int fromServer = 0;
  int fromHere = 0;
  std::vector<MergeConflict> conflicts;  // in table order, then by ID in the result
  // The server's owner row (master password, server settings) differed from
  // the one the result keeps.
  bool ownerDiffered = false;

  // "merged: N from the server, M from here, K conflicts"
  QString summary() const;
};

struct MergeSides {
  QString base;  // empty: no base
  QString local;
  QString server;
};

// "(conflict <host> <yyyy-MM-dd>)", and with " <number>" before the ")" from 2 on.
QString ConflictSuffix(const QString& localHostName, const QDate& date, int number = 1);

// Writes the merge of the three files, all under `passphrase`, into `result`: a
// complete wallet with the full schema, under the same pass phrase, to be
// checked and put in place as a received file is. `result` must be missing or
// empty (a TemporaryFile). The sides are only read, but that a write a program
// left unfinished in one is rolled back first, as any opening does. Throws
// DatabaseError with the engine's text when a file does not open or read, and
// Error for a `result` that already holds data; after a failure `result` may
// hold a wallet without rows.
MergeReport MergeWallets(const MergeSides& sides, const QString& result, const QString& passphrase,
                         const QString& localHostName, const QDate& date);

}  // namespace tresoria
