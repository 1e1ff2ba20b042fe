#include "client/core/BrowseTarget.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tresoria {

inline void PrintTo(BrowseTarget::Outcome outcome, std::ostream* os) {
  constexpr const char* kNames[] = {"Blank", "Invalid", "Open"};
  *os << kNames[static_cast<int>(outcome)];
}

namespace {

using BrowseOutcome = BrowseTarget::Outcome;

struct TargetCase {
  const char* address;
  const char* user;
  const char* password;
  BrowseOutcome outcome;
  const char* url;  // the fully encoded text handed to the desktop; for Open only
};

void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << '[' << c.address << "] [" << c.user << "] [" << c.password << ']';
}

class BrowseTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(BrowseTargetTest, GivesTheOutcomeAndTheExactAddress) {
  const TargetCase& c = GetParam();
  const BrowseTarget target = MakeBrowseTarget(
      QString::fromUtf8(c.address), QString::fromUtf8(c.user), QString::fromUtf8(c.password));
  EXPECT_EQ(target.outcome, c.outcome);
  if (c.outcome != BrowseOutcome::Open) {
    return;
  }
  EXPECT_EQ(target.url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.url));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BrowseTargetTest,
    ::testing::Values(
        TargetCase{"https://example.com/path", "ann", "s3cret", BrowseOutcome::Open,
                   "https://ann:s3cret@example.com/path"},
        TargetCase{"https://example.com/path", "", "s3cret", BrowseOutcome::Open,
                   "https://example.com/path"},
        TargetCase{"https://example.com/path", "   ", "s3cret", BrowseOutcome::Open,
                   "https://example.com/path"},
        TargetCase{"https://example.com/path", "ann", "", BrowseOutcome::Open,
                   "https://example.com/path"},
        TargetCase{"https://example.com/path", "ann", " ", BrowseOutcome::Open,
                   "https://example.com/path"},
        TargetCase{"www.example.com/x", "", "", BrowseOutcome::Open, "http://www.example.com/x"},
        TargetCase{"  www.example.com/x ", "", "", BrowseOutcome::Open, "http://www.example.com/x"},
        TargetCase{"FTP://files.example.com", "", "", BrowseOutcome::Open,
                   "ftp://files.example.com"},
        TargetCase{"host.example.com:8080/p", "", "", BrowseOutcome::Open,
                   "http://host.example.com:8080/p"},
        TargetCase{"example.com/a:b?next=http://x.org", "", "", BrowseOutcome::Open,
                   "http://example.com/a:b?next=http://x.org"},
        TargetCase{"b\u00FCcher.example/x", "", "", BrowseOutcome::Open,
                   "http://xn--bcher-kva.example/x"},
        TargetCase{"https://example.com/a b?q=a b#x y", "", "", BrowseOutcome::Open,
                   "https://example.com/a%20b?q=a%20b#x%20y"},
        TargetCase{"example.com/my docs", "ann", "pw", BrowseOutcome::Open,
                   "http://ann:pw@example.com/my%20docs"},
        TargetCase{"https://exa mple.com/x", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"see example.com", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"localhost", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"   ", "ann", "pw", BrowseOutcome::Blank, ""},
        TargetCase{"", "", "", BrowseOutcome::Blank, ""},
        TargetCase{"mailto:a@b.com", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"javascript:alert(1).x", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"file:///etc/passwd.txt", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"C:\\temp\\x.txt", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"/home/user/file.txt", "", "", BrowseOutcome::Invalid, ""},
        TargetCase{"smb://host.lan/share", "", "", BrowseOutcome::Invalid, ""}));

// A log-in may hold any character; none of them may move the address elsewhere.
TEST(BrowseTargetLogInTest, DelimitersInTheLogInAreEncodedAndKeepTheHost) {
  const struct {
    const char* user;
    const char* password;
    const char* url;
  } cases[] = {
      {"a@b", "pw", "https://a%40b:pw@example.com/path"},
      {"ann", "p@ss", "https://ann:p%40ss@example.com/path"},
      {"ann", "p:ss", "https://ann:p:ss@example.com/path"},
      {"ann", "p/ss", "https://ann:p%2Fss@example.com/path"},
      {"a:b", "p?s#s", "https://a%3Ab:p%3Fs%23s@example.com/path"},
      {"evil.org/", "@x", "https://evil.org%2F:%40x@example.com/path"},
      {"ann", "100%", "https://ann:100%25@example.com/path"},
      {"j\u00FCrgen", "p\u00E4ss w", "https://j%C3%BCrgen:p%C3%A4ss%20w@example.com/path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " / " + c.password);
    const BrowseTarget target =
        MakeBrowseTarget(QStringLiteral("https://example.com/path"), QString::fromUtf8(c.user),
                         QString::fromUtf8(c.password));
    ASSERT_EQ(target.outcome, BrowseOutcome::Open);
    EXPECT_EQ(target.url.host(), QStringLiteral("example.com"));
    const QString text = target.url.toString(QUrl::FullyEncoded);
    EXPECT_EQ(text, QString::fromUtf8(c.url));
    // What the browser reads back from the text.
    const QUrl reread(text, QUrl::StrictMode);
    EXPECT_EQ(reread.host(), QStringLiteral("example.com"));
    EXPECT_EQ(reread.userName(QUrl::FullyDecoded), QString::fromUtf8(c.user));
    EXPECT_EQ(reread.password(QUrl::FullyDecoded), QString::fromUtf8(c.password));
  }
}

TEST(BrowseTargetLogInTest, APortWithoutSchemeIsKeptOnAnHttpAddress) {
  const BrowseTarget target = MakeBrowseTarget(QStringLiteral("host.example.com:8080/p"), "", "");
  ASSERT_EQ(target.outcome, BrowseOutcome::Open);
  EXPECT_EQ(target.url.scheme(), QStringLiteral("http"));
  EXPECT_EQ(target.url.host(), QStringLiteral("host.example.com"));
  EXPECT_EQ(target.url.port(), 8080);
}

TEST(BrowseAddressPatternTest, LooksForAWebAddressAnywhereInTheText) {
  EXPECT_TRUE(MatchesAddressPattern(QStringLiteral("see www.example.com")));
  EXPECT_TRUE(MatchesAddressPattern(QStringLiteral("example.com")));
  EXPECT_FALSE(MatchesAddressPattern(QStringLiteral("localhost")));
  EXPECT_FALSE(MatchesAddressPattern(QStringLiteral("   ")));
}

}  // namespace
}  // namespace tresoria
