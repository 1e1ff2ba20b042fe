#pragma once

#include <QString>

namespace tresoria {

// The work a new hash costs. Checking a hash takes the cost written into it.
enum class HashCost {
  Interactive,    // what the program uses
  LeastForTests,  // the least Argon2id allows: only makes test runs faster
};
void SetHashCost(HashCost cost);

// A salted slow hash of a password (Argon2id, interactive limits), in the
// self-describing "$argon2id$v=19$..." form. Throws std::runtime_error when the
// memory for it cannot be had.
QString HashPassword(const QString& password);

// True for texts made by HashPassword; false for a password stored as typed.
bool IsPasswordHash(const QString& stored);

// Exact, case-sensitive check of a typed password against a stored hash.
bool VerifyPassword(const QString& typed, const QString& hash);

}  // namespace tresoria
