#pragma once

namespace tresoria::db {

class Connection;

// Creates every table and index that is missing and adds the columns that older
// files lack, in a fixed order, all in one transaction. Idempotent: an
// up-to-date file is left unchanged.
void RunSchemaStatements(Connection& connection);

}  // namespace tresoria::db
