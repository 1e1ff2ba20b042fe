#include "common/PageAuthenticator.h"

#include "common/Database.h"

#include "common/DerivedKeys.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace tresoria::db {

namespace {

constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
constexpr int kMacKeyIterations = 2;
constexpr unsigned char kMacSaltMask = 0x3a;
constexpr int kTagSize = 20;
constexpr int kReserveSize = 48;  // the IV and the tag, rounded up to the cipher's block
constexpr int kIvSize = 16;
constexpr int kTagOffset = PageAuthenticator::kPageSize - kReserveSize + kIvSize;
constexpr int kShaBlockSize = 64;
// SQLite never reads or writes the page that holds the locking bytes at 1 GiB.
constexpr std::uint32_t kLockBytePage = (std::uint32_t{1} << 30) / PageAuthenticator::kPageSize + 1;

// A key written as x'…' in hex is used as it stands, without the file's salt;
// checking those pages is left to the engine.
bool IsRawKey(const QByteArray& passphrase) {
  return (passphrase.size() == kKeySize * 2 + 3 ||
          passphrase.size() == (kKeySize + kSaltSize) * 2 + 3) &&
         (passphrase.startsWith("x'") || passphrase.startsWith("X'"));
}

template <std::size_t N>
struct Wiped : std::array<unsigned char, N> {
  ~Wiped() { OPENSSL_cleanse(this->data(), N); }
};

bool DecodeRawKey(const QByteArray& rawKey, Wiped<kKeySize>& key) {
  // "x'" + 64 hex digits + "'", as Mac::setUp writes it.
  if (rawKey.size() != kKeySize * 2 + 3) {
    return false;
  }
  const QByteArray bytes = QByteArray::fromHex(rawKey.mid(2, kKeySize * 2));
  if (bytes.size() != kKeySize) {
    return false;
  }
  std::memcpy(key.data(), bytes.constData(), kKeySize);
  return true;
}

}  // namespace

// HMAC-SHA1 with the key's padded blocks hashed once: each page then costs its
// own bytes and two short finals, not a new setup. The low-level interface's
// state copies as a plain struct, where an EVP context copy allocates: with a
// page of 1 KiB, that was a third of the check's time. (SHA1_Init and its kind
// are deprecated in favour of EVP for that reason only.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class PageAuthenticator::Mac {
 public:
  ~Mac() {
    OPENSSL_cleanse(&inner_, sizeof inner_);
    OPENSSL_cleanse(&outer_, sizeof outer_);
    OPENSSL_cleanse(&work_, sizeof work_);
  }

  // The key of the file with `salt`: `known` (its raw form) when given, else
  // derived from the pass phrase into `rawKey`. False when the platform's
  // crypto library refuses a step.
  bool setUp(const QByteArray& passphrase, const unsigned char* salt, const QByteArray& known,
             QByteArray& rawKey) {
    Wiped<kKeySize> key;
    Wiped<kKeySize> macKey;
    Wiped<kSaltSize> macSalt;
    std::transform(salt, salt + kSaltSize, macSalt.begin(),
                   [](unsigned char byte) { return byte ^ kMacSaltMask; });
    if (!known.isEmpty() && DecodeRawKey(known, key)) {
      rawKey = known;
    } else if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), static_cast<int>(passphrase.size()),
                                      salt, kSaltSize, KeyIterations(), kKeySize,
                                      key.data()) == 1) {
      rawKey = "x'" + QByteArray(reinterpret_cast<const char*>(key.data()), kKeySize).toHex() + "'";
    } else {
      return false;
    }
    return PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(key.data()), kKeySize,
                                  macSalt.data(), kSaltSize, kMacKeyIterations, kKeySize,
                                  macKey.data()) == 1 &&
           startWithPad(inner_, macKey, 0x36) && startWithPad(outer_, macKey, 0x5c);
  }

  enum class Tag { Matches, Differs, Unknown };

  // Whether `tag` is the tag of `size` bytes at `data` on page `pageNumber`;
  // Unknown when the crypto library fails.
  Tag compare(const unsigned char* data, std::size_t size, std::uint32_t pageNumber,
              const unsigned char* tag) {
    const unsigned char number[4] = {
        static_cast<unsigned char>(pageNumber), static_cast<unsigned char>(pageNumber >> 8),
        static_cast<unsigned char>(pageNumber >> 16), static_cast<unsigned char>(pageNumber >> 24)};
    // Hashes of what the file shows anyway: nothing here needs wiping.
    std::array<unsigned char, SHA_DIGEST_LENGTH> innerHash;
    std::array<unsigned char, SHA_DIGEST_LENGTH> mac;
    work_ = inner_;
    if (SHA1_Update(&work_, data, size) != 1 || SHA1_Update(&work_, number, sizeof number) != 1 ||
        SHA1_Final(innerHash.data(), &work_) != 1) {
      return Tag::Unknown;
    }
    work_ = outer_;
    if (SHA1_Update(&work_, innerHash.data(), innerHash.size()) != 1 ||
        SHA1_Final(mac.data(), &work_) != 1) {
      return Tag::Unknown;
    }
    static_assert(kTagSize == SHA_DIGEST_LENGTH);
    return CRYPTO_memcmp(mac.data(), tag, kTagSize) == 0 ? Tag::Matches : Tag::Differs;
  }

 private:
  static bool startWithPad(SHA_CTX& context, const Wiped<kKeySize>& key, unsigned char pad) {
    Wiped<kShaBlockSize> block;
    block.fill(pad);
    for (int i = 0; i < kKeySize; ++i) {
      block[i] ^= key[i];
    }
    return SHA1_Init(&context) == 1 && SHA1_Update(&context, block.data(), block.size()) == 1;
  }

  SHA_CTX inner_{};
  SHA_CTX outer_{};
  SHA_CTX work_{};
};
#pragma GCC diagnostic pop

PageAuthenticator::PageAuthenticator(const QString& passphrase, DerivedKeys* keys)
    : passphrase_(passphrase.toUtf8()), keys_(keys), usable_(!IsRawKey(passphrase_)) {}

PageAuthenticator::~PageAuthenticator() {
  OPENSSL_cleanse(passphrase_.data(), static_cast<std::size_t>(passphrase_.size()));
  OPENSSL_cleanse(rawKey_.data(), static_cast<std::size_t>(rawKey_.size()));
}

void PageAuthenticator::add(const char* data, std::int64_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  while (size > 0 && usable_ && firstDamagedPage_ == 0) {
    if (pendingSize_ == 0 && size >= kPageSize) {
      checkPage(bytes);
      bytes += kPageSize;
      size -= kPageSize;
      continue;
    }
    const int taken = static_cast<int>(std::min<std::int64_t>(size, kPageSize - pendingSize_));
    std::memcpy(pending_.data() + pendingSize_, bytes, static_cast<std::size_t>(taken));
    pendingSize_ += taken;
    bytes += taken;
    size -= taken;
    if (pendingSize_ == kPageSize) {
      pendingSize_ = 0;
      checkPage(pending_.data());
    }
  }
}

void PageAuthenticator::checkPage(const unsigned char* page) {
  ++pageNumber_;
  if (pageNumber_ == kLockBytePage) {
    return;
  }
  if (pageNumber_ == 1) {
    // The first page starts with the salt, in the clear.
    mac_ = std::make_unique<Mac>();
    salt_ = QByteArray(reinterpret_cast<const char*>(page), kSaltSize);
    const QByteArray known = keys_ != nullptr ? keys_->known(salt_) : QByteArray();
    keyWasKnown_ = !known.isEmpty();
    if (!mac_->setUp(passphrase_, page, known, rawKey_)) {
      usable_ = false;
      return;
    }
  }
  const int start = pageNumber_ == 1 ? kSaltSize : 0;
  const Mac::Tag tag = mac_->compare(page + start, static_cast<std::size_t>(kTagOffset - start),
                                     pageNumber_, page + kTagOffset);
  if (tag == Mac::Tag::Unknown) {
    usable_ = false;
  } else if (tag == Mac::Tag::Matches && pageNumber_ == 1 && keys_ != nullptr && !keyWasKnown_) {
    keys_->remember(salt_, rawKey_);
  } else if (tag == Mac::Tag::Differs) {
    // The engine reads a page of zeros as one never written.
    if (std::all_of(page, page + kPageSize, [](unsigned char byte) { return byte == 0; })) {
      sawZeroPage_ = true;
    } else {
      firstDamagedPage_ = pageNumber_;
    }
  }
}

PageCheck PageAuthenticator::result() const {
  if (!usable_ || pageNumber_ == 0) {
    return {};
  }
  if (firstDamagedPage_ != 0) {
    return {PageCheck::Outcome::Damaged,
            QStringLiteral("page %1 fails its authentication").arg(firstDamagedPage_), QString()};
  }
  if (sawZeroPage_) {
    return {};
  }
  return {PageCheck::Outcome::Sound, QString(), QString::fromLatin1(rawKey_)};
}

}  // namespace tresoria::db
