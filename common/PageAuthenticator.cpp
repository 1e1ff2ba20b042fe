#include "common/PageAuthenticator.h"

#include "common/Database.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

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

}  // namespace

// Named, not anonymous: PageAuthenticator::Mac holds them, and a class with
// outside linkage must not hold members of types that have none.
namespace page_crypto {

struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

struct MdFree {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

template <std::size_t N>
struct Wiped : std::array<unsigned char, N> {
  ~Wiped() { OPENSSL_cleanse(this->data(), N); }
};

}  // namespace page_crypto

using page_crypto::MdContext;
using page_crypto::MdFree;
using page_crypto::Wiped;

// HMAC-SHA1 with the key's padded blocks hashed once: each page then costs its
// own bytes and two short finals, not a new setup.
class PageAuthenticator::Mac {
 public:
  // False when the platform's crypto library refuses a step.
  bool setUp(const QByteArray& passphrase, const unsigned char* salt, QByteArray& rawKey) {
    Wiped<kKeySize> key;
    Wiped<kKeySize> macKey;
    Wiped<kSaltSize> macSalt;
    std::transform(salt, salt + kSaltSize, macSalt.begin(),
                   [](unsigned char byte) { return byte ^ kMacSaltMask; });
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), static_cast<int>(passphrase.size()), salt,
                               kSaltSize, KeyIterations(), kKeySize, key.data()) != 1 ||
        PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(key.data()), kKeySize, macSalt.data(),
                               kSaltSize, kMacKeyIterations, kKeySize, macKey.data()) != 1) {
      return false;
    }
    rawKey = "x'" + QByteArray(reinterpret_cast<const char*>(key.data()), kKeySize).toHex() + "'";
    sha1_.reset(EVP_MD_fetch(nullptr, "SHA1", nullptr));
    inner_.reset(EVP_MD_CTX_new());
    outer_.reset(EVP_MD_CTX_new());
    work_.reset(EVP_MD_CTX_new());
    return sha1_ && inner_ && outer_ && work_ && startWithPad(inner_.get(), macKey, 0x36) &&
           startWithPad(outer_.get(), macKey, 0x5c);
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
    std::array<unsigned char, EVP_MAX_MD_SIZE> innerHash;
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac;
    unsigned int length = 0;
    if (EVP_MD_CTX_copy_ex(work_.get(), inner_.get()) != 1 ||
        EVP_DigestUpdate(work_.get(), data, size) != 1 ||
        EVP_DigestUpdate(work_.get(), number, sizeof number) != 1 ||
        EVP_DigestFinal_ex(work_.get(), innerHash.data(), &length) != 1 ||
        EVP_MD_CTX_copy_ex(work_.get(), outer_.get()) != 1 ||
        EVP_DigestUpdate(work_.get(), innerHash.data(), length) != 1 ||
        EVP_DigestFinal_ex(work_.get(), mac.data(), &length) != 1 || length != kTagSize) {
      return Tag::Unknown;
    }
    return CRYPTO_memcmp(mac.data(), tag, kTagSize) == 0 ? Tag::Matches : Tag::Differs;
  }

 private:
  bool startWithPad(EVP_MD_CTX* context, const Wiped<kKeySize>& key, unsigned char pad) {
    Wiped<kShaBlockSize> block;
    block.fill(pad);
    for (int i = 0; i < kKeySize; ++i) {
      block[i] ^= key[i];
    }
    return EVP_DigestInit_ex(context, sha1_.get(), nullptr) == 1 &&
           EVP_DigestUpdate(context, block.data(), block.size()) == 1;
  }

  std::unique_ptr<EVP_MD, MdFree> sha1_;
  MdContext inner_;
  MdContext outer_;
  MdContext work_;
};

PageAuthenticator::PageAuthenticator(const QString& passphrase)
    : passphrase_(passphrase.toUtf8()), usable_(!IsRawKey(passphrase_)) {}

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
    if (!mac_->setUp(passphrase_, page, rawKey_)) {
      usable_ = false;
      return;
    }
  }
  const int start = pageNumber_ == 1 ? kSaltSize : 0;
  const Mac::Tag tag = mac_->compare(page + start, static_cast<std::size_t>(kTagOffset - start),
                                     pageNumber_, page + kTagOffset);
  if (tag == Mac::Tag::Unknown) {
    usable_ = false;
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
