// The About box in both languages, its settings and its two links.

#include "ClientHarness.h"
#include "Eventually.h"
#include "FindWidget.h"
#include "StandInTool.h"
#include "client/AboutBox.h"
#include "common/Version.h"

namespace tresoria::test {
namespace {

// The desktop's opener is a stand-in (see StandInTool).
class AboutTest : public ClientHarness {
 protected:
  // Stands in for xdg-open in every test, so a click on a link is recorded instead of opening
  // anything; the tests read its arguments and count the copies still running.
  StandInTool opener_{QStringLiteral("xdg-open")};
};

TEST_F(AboutTest, TheTextsFollowTheLanguage) {
  // An empty version would let the version checks pass on "Version " alone.
  const QString version = QString::fromLatin1(kVersion);
  ASSERT_FALSE(version.isEmpty());
  const struct {
    int lang;
    QString caption, version, author;
  } cases[] = {
      {0, "About", "Version " + version, "Made by Velkor Software"},
      {1, QString::fromUtf8("Относно"), QString::fromUtf8("Версия ") + version,
       QString::fromUtf8("Създадено от Velkor Software")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    AboutBox about(nullptr);
    // Language 0 gives the English texts and 1 the Bulgarian ones, as the expected captions show.
    about.language = c.lang;
    about.show();
    EXPECT_EQ(about.windowTitle(), c.caption);
    EXPECT_EQ(Find<QLabel>(about, "versionLabel").text(), c.version);
    EXPECT_EQ(Find<QLabel>(about, "authorLabel").text(), c.author);
    EXPECT_EQ(Find<QLabel>(about, "titleLabel").text(), QApplication::applicationDisplayName());
    EXPECT_EQ(Find<ClickableLabel>(about, "emailLink").text(),
              QStringLiteral("E-mail: tresoria@velkor-software.example"));
    EXPECT_EQ(Find<ClickableLabel>(about, "webLink").text(),
              QStringLiteral("https://velkor-software.example/tresoria"));
    // Both languages must give this same size.
    EXPECT_EQ(about.size(), QSize(368, 246));
    for (const QLabel* link : {static_cast<QLabel*>(&Find<ClickableLabel>(about, "emailLink")),
                               static_cast<QLabel*>(&Find<ClickableLabel>(about, "webLink"))}) {
      EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
  }
}

TEST_F(AboutTest, TheLinksGoToTheDesktopAndOnlyWebPagesOpen) {
  Settings().set(Setting::AboutEmail, QStringLiteral("me&you@example.org"));
  Settings().set(Setting::AboutAuthor, QStringLiteral("A. Maker"));
  const struct {
    const char* link;
    QString opened;
  } links[] = {
      {"emailLink", "mailto:me%26you@example.org?subject=Question%20about%20Corvelle"},
      {"webLink", "https://velkor-software.example/tresoria"},
  };
  for (const auto& [link, opened] : links) {
    // Cleared for each link, so each check sees only this click's arguments.
    opener_.reset();
    {
      // The box is gone before the opener has done its work, as after a quick OK.
      AboutBox about(nullptr);
      about.show();
      EXPECT_EQ(Find<QLabel>(about, "authorLabel").text(), QStringLiteral("A. Maker"));
      QTest::mouseClick(&Find<ClickableLabel>(about, link), Qt::LeftButton);
    }
    // The & in the address becomes %26 and the spaces in the subject become %20, and the whole
    // link reaches the opener as a single argument.
    EXPECT_EVENTUALLY_EQ(opener_.arguments(), QStringList{opened});
    // No opener copy may be left running after the box is gone.
    EXPECT_EVENTUALLY_EQ(StandInTool::running(), 0);
  }

  // A file URL, a script URL and plain text set as the web address must start no opener.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "not a link"}) {
    Settings().set(Setting::AboutUrl, QString::fromLatin1(url));
    AboutBox about(nullptr);
    about.show();
    QTest::mouseClick(&Find<ClickableLabel>(about, "webLink"), Qt::LeftButton);
    EXPECT_EQ(StandInTool::running(), 0) << url;
  }
}

TEST_F(AboutTest, TheMenuShowsTheBoxInEnglishAndOkClosesIt) {
  startWith({});
  QString caption;
  bool closed = false;
  // The box is answered from whenModal because it runs modally, and trigger returns only after OK
  // closes it.
  whenModal([&] {
    auto* about = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
    if (about != nullptr) {
      caption = about->windowTitle();
      QTest::mouseClick(&Find<QPushButton>(*about, "okButton"), Qt::LeftButton);
      closed = !about->isVisible();
    }
  });
  Find<QAction>(main(), "aboutAction").trigger();
  EXPECT_EQ(caption, QStringLiteral("About"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(main().findChildren<AboutBox*>().size(), 0) << "freed after each showing";
}

}  // namespace
}  // namespace tresoria::test
