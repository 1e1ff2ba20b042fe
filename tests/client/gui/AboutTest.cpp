// The About box in both languages, its settings and its two links.

#include "ClientHarness.h"
#include "Eventually.h"
#include "StandInTool.h"
#include "UAboutMain.h"
#include "Version.h"

namespace tresoria::test {
namespace {

// The desktop's opener is a stand-in (see StandInTool).
class AboutTest : public ClientHarness {
 protected:
  static QSettings Settings() {
    return QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"));
  }

  StandInTool opener_{QStringLiteral("xdg-open")};
};

TEST_F(AboutTest, TheTextsFollowTheLanguage) {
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
    TFrmAboutMain about(nullptr);
    about.LANG = c.lang;
    about.show();
    EXPECT_EQ(about.windowTitle(), c.caption);
    EXPECT_EQ(about.LVersion.text(), c.version);
    EXPECT_EQ(about.LAuthor.text(), c.author);
    EXPECT_EQ(about.LTitle.text(), QApplication::applicationDisplayName());
    EXPECT_EQ(about.LEmail.text(), QStringLiteral("E-mail: tresoria@velkor-software.example"));
    EXPECT_EQ(about.LURL.text(), QStringLiteral("https://velkor-software.example/tresoria"));
    EXPECT_EQ(about.size(), QSize(368, 246));
    for (const QLabel* link :
         {static_cast<QLabel*>(&about.LEmail), static_cast<QLabel*>(&about.LURL)}) {
      EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
  }
}

TEST_F(AboutTest, TheLinksGoToTheDesktopAndOnlyWebPagesOpen) {
  Settings().setValue(QStringLiteral("About/Email"), QStringLiteral("me&you@example.org"));
  Settings().setValue(QStringLiteral("About/Author"), QStringLiteral("A. Maker"));
  const struct {
    ClickableLabel TFrmAboutMain::*link;
    QString opened;
  } links[] = {
      {&TFrmAboutMain::LEmail, "mailto:me%26you@example.org?subject=Question%20about%20Corvelle"},
      {&TFrmAboutMain::LURL, "https://velkor-software.example/tresoria"},
  };
  for (const auto& [link, opened] : links) {
    opener_.reset();
    {
      // The box is gone before the opener has done its work, as after a quick OK.
      TFrmAboutMain about(nullptr);
      about.show();
      EXPECT_EQ(about.LAuthor.text(), QStringLiteral("A. Maker"));
      QTest::mouseClick(&(about.*link), Qt::LeftButton);
    }
    EXPECT_EVENTUALLY_EQ(opener_.arguments(), QStringList{opened});
    EXPECT_EVENTUALLY_EQ(StandInTool::running(), 0);
  }

  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "not a link"}) {
    Settings().setValue(QStringLiteral("About/Url"), QString::fromLatin1(url));
    TFrmAboutMain about(nullptr);
    about.show();
    QTest::mouseClick(&about.LURL, Qt::LeftButton);
    EXPECT_EQ(StandInTool::running(), 0) << url;
  }
}

TEST_F(AboutTest, TheMenuShowsTheBoxInEnglishAndOkClosesIt) {
  startWith({});
  QString caption;
  bool closed = false;
  whenModal([&] {
    auto* about = qobject_cast<TFrmAboutMain*>(QApplication::activeModalWidget());
    if (about != nullptr) {
      caption = about->windowTitle();
      QTest::mouseClick(&about->BOK, Qt::LeftButton);
      closed = !about->isVisible();
    }
  });
  main().LAbout.trigger();
  EXPECT_EQ(caption, QStringLiteral("About"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(main().findChildren<TFrmAboutMain*>().size(), 0) << "freed after each showing";
}

}  // namespace
}  // namespace tresoria::test
