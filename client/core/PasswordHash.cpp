/*
 * Hashes and checks passwords in libsodium's crypto_pwhash string format, which carries its own
 * salt and limits. SetHashCost chooses for all later hashes either the interactive limits or the
 * library minimum; checking reads the limits from the stored string, so hashes made at either cost
 * still verify.
 */
#include "client/core/PasswordHash.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace tresoria {

namespace {

// Atomic, so the cost can be set while another thread hashes.
std::atomic<HashCost> gCost{HashCost::Interactive};

void InitSodium() {
  if (sodium_init() < 0) {
    throw std::runtime_error("The cryptography library could not be initialised.");
  }
}

}  // namespace

void SetHashCost(HashCost cost) {
  gCost = cost;
}

QString HashPassword(const QString& password) {
  InitSodium();
  const QByteArray bytes = password.toUtf8();
  // The library minimum is used only when the cost is LeastForTests.
  const bool least = gCost == HashCost::LeastForTests;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                        least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) !=
      0) {
    throw std::runtime_error("Not enough memory to protect the password.");
  }
  // The encoded hash is NUL-terminated ASCII, so reading it as Latin-1 keeps every character.
  return QString::fromLatin1(hash);
}

// Stored text is recognised as a hash by its algorithm prefix only; anything else counts as not a
// hash.
bool IsPasswordHash(const QString& stored) {
  return stored.startsWith(QLatin1String("$argon2id$")) ||
         stored.startsWith(QLatin1String("$argon2i$"));
}

bool VerifyPassword(const QString& typed, const QString& hash) {
  InitSodium();
  const QByteArray bytes = typed.toUtf8();
  const QByteArray stored = hash.toLatin1();
  return crypto_pwhash_str_verify(stored.constData(), bytes.constData(),
                                  static_cast<unsigned long long>(bytes.size())) == 0;
}

}  // namespace tresoria
