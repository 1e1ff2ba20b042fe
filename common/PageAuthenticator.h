#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace tresoria::db {

// What authenticating a file's pages found.
struct PageCheck {
  enum class Outcome {
    NotDone,  // the engine's own check must read the pages
    Sound,    // every whole page carries the tag of this key
    Damaged,  // `damage` says where
  };
  Outcome outcome = Outcome::NotDone;
  QString damage;
  // Sound: the key as derived from the file's salt, in the engine's raw form,
  // so that opening the file need not derive it again.
  QString rawKey;
};

// Checks the tag of every page of an encrypted wallet while its bytes pass by
// in order, in pieces of any size, without decrypting a page. The tag binds a
// page's content and number to the key, so a page that was changed, cut, moved
// or written with another key fails. The cipher itself sets its contexts up
// again for each page, which makes its own read of every page several times
// slower than this.
//
// The page format is the one this program's wallets use (1 KiB pages, HMAC-SHA1
// over the page and its little-endian number, the key derived with PBKDF2 from
// the file's salt). A pass phrase given as a raw key, or a page of zeros (which
// the engine reads as never written), leaves the check to the engine. A last
// piece shorter than a page is left to the size check.
class DerivedKeys;

class PageAuthenticator {
 public:
  // With `keys`, a salt seen before skips the key's derivation, and a new one
  // is remembered there once its first page authenticates.
  explicit PageAuthenticator(const QString& passphrase, DerivedKeys* keys = nullptr);
  ~PageAuthenticator();
  PageAuthenticator(const PageAuthenticator&) = delete;
  PageAuthenticator& operator=(const PageAuthenticator&) = delete;

  void add(const char* data, std::int64_t size);
  PageCheck result() const;

  static constexpr int kPageSize = 1024;

 private:
  class Mac;

  void checkPage(const unsigned char* page);

  QByteArray passphrase_;
  DerivedKeys* keys_;
  QByteArray salt_;
  bool keyWasKnown_ = false;
  QByteArray rawKey_;
  bool usable_ = true;
  std::array<unsigned char, kPageSize> pending_{};
  int pendingSize_ = 0;
  std::uint32_t pageNumber_ = 0;
  bool sawZeroPage_ = false;
  std::uint32_t firstDamagedPage_ = 0;
  std::unique_ptr<Mac> mac_;
};

}  // namespace tresoria::db
