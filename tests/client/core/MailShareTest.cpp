// What the mail program receives: xdg-email's arguments and the mailto: link,
// whose every part must come back exactly as it went in.

#include "client/core/MailShare.h"

#include "TestSupport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

TEST(MailShareTest, XdgEmailGetsEveryTextAsOneArgument) {
  const MailMessage files =
      FilesMessage(QStringLiteral("someone@example.com"),
                   {QStringLiteral("/home/me/a b.db3"), QStringLiteral("/tmp/x;y&z.XML")});
  EXPECT_EQ(
      XdgEmailArguments(files),
      (QStringList{"--utf8", "--subject", "Tresoria", "--body", "Send from Tresoria", "--attach",
                   "/home/me/a b.db3", "--attach", "/tmp/x;y&z.XML", "someone@example.com"}));
  const MailMessage item =
      ItemMessage(QStringLiteral("someone@example.com"), QStringLiteral("Web\r\n\r\nName: a"));
  EXPECT_EQ(XdgEmailArguments(item), (QStringList{"--utf8", "--subject", "Tresoria", "--body",
                                                  "Web\r\n\r\nName: a", "someone@example.com"}));
}

TEST(MailShareTest, TheLinkEncodesEveryPartOnce) {
  const MailMessage files =
      FilesMessage(QStringLiteral("someone@example.com"),
                   {QStringLiteral("/home/me/a b.db3"), QStringLiteral("/tmp/x;y&z#1%.XML")});
  EXPECT_EQ(MailtoUrl(files).toEncoded(),
            QByteArray("mailto:someone@example.com?subject=Tresoria&body=Send%20from%20Tresoria"
                       "&Attach=/home/me/a%20b.db3;/tmp/x%3By%26z%231%25.XML;"));
  EXPECT_EQ(MailtoUrl(ItemMessage(QStringLiteral("someone@example.com"), {})).toEncoded(),
            QByteArray("mailto:someone@example.com?subject=Tresoria&body=&Attach="));
}

TEST(MailShareTest, TheBodyOfAnItemArrivesAsItWasWithRealLineBreaks) {
  const QString body = test::U(
      u"Web\r\n\r\nName: Поща & co\r\nUrl: https://a.bg/?x=1&y=2#top\r\nPassword: 50% off?+=\r\n"
      u"Notes: line one\nline two, literally %0D%0A");
  const QUrl link = MailtoUrl(ItemMessage(QStringLiteral("someone@example.com"), body));
  const QByteArray encoded = link.toEncoded();
  EXPECT_TRUE(encoded.contains("Web%0D%0A%0D%0AName")) << encoded.toStdString();
  const QUrlQuery query(link);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            QStringLiteral("Tresoria"));
  EXPECT_EQ(link.path(), QStringLiteral("someone@example.com"));
}

}  // namespace
}  // namespace tresoria
