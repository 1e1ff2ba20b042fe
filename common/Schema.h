#pragma once

namespace tresoria::db {

class Connection;

// Creates every table and index that is missing and adds the columns that older
// files lack, in a fixed order, all in one transaction. Idempotent: an
// up-to-date file is left unchanged.
void RunSchemaStatements(Connection& connection);

// True when every table has every column, so RunSchemaStatements would change
// nothing and the file can be read as it is. Reads only.
bool SchemaIsCurrent(Connection& connection);

}  // namespace tresoria::db
