// tresoria-cli beside other programs writing to the same wallet: a writer
// waits for the other's write instead of failing.

#include "CliHarness.h"

#include <QDir>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace tresoria::test {
namespace {

constexpr char kWaitNotice[] = "Waiting for another program to finish writing to the wallet...";

// A pseudo-terminal whose far end is given to a child as its standard error,
// so the child believes a person is watching.
class Terminal {
 public:
  Terminal() { valid_ = ::openpty(&near_, &far_, nullptr, nullptr, nullptr) == 0; }
  ~Terminal() {
    closeFarEnd();
    if (near_ >= 0)
      ::close(near_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool valid() const { return valid_; }
  // For the child: its standard error goes to this terminal.
  std::function<void()> asStandardError() const {
    return [far = far_] { ::dup2(far, STDERR_FILENO); };
  }
  void closeFarEnd() {
    if (far_ >= 0)
      ::close(far_);
    far_ = -1;
  }

  // What the child wrote, read until `text` shows or `limit` passes.
  QString readUntil(const QString& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!seen_.contains(text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd ready{near_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        break;
      }
      char buffer[512];
      const ssize_t got = ::read(near_, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      seen_ += QString::fromUtf8(buffer, static_cast<int>(got));
    }
    return seen_;
  }

 private:
  int near_ = -1;
  int far_ = -1;
  bool valid_ = false;
  QString seen_;
};

class CliSharedWalletTest : public CliHarness {
 protected:
  // The web accounts out to a packet, for imports to bring back.
  QString exportKind(const char* kind) {
    const CliRun run =
        cli({QStringLiteral("export-xml"), QString::fromLatin1(kind), files_.path()});
    EXPECT_EQ(run.status, 0) << run;
    return run.out.section(QLatin1Char('\n'), 0, 0);
  }
};

// The other program holds the write lock until the command says it waits:
// longer than any fixed time-out would allow, and without a race.
TEST_F(CliSharedWalletTest, AWriterWaitsForAnotherProgramsWriteThenDoesItsOwn) {
  const QString accounts = exportKind("web");
  Terminal terminal;
  ASSERT_TRUE(terminal.valid());

  db::Connection other;
  other.open(databasePath(), passphrase_);
  other.exec(
      QStringLiteral("BEGIN IMMEDIATE; insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) "
                     "values ('written meanwhile', 'MC', '5555')"));
  RunningCli import(dataDir(), {QStringLiteral("import-xml"), accounts},
                    terminal.asStandardError());
  terminal.closeFarEnd();
  const QString shown =
      terminal.readUntil(QString::fromLatin1(kWaitNotice), std::chrono::seconds(60));
  EXPECT_TRUE(shown.contains(QString::fromLatin1(kWaitNotice))) << shown.toStdString();
  other.commit();

  ASSERT_TRUE(import.ended(60'000));
  EXPECT_EQ(import.status(), 0) << terminal.readUntil(QStringLiteral("\n"), {}).toStdString();
  EXPECT_EQ(import.out(), QStringLiteral("WEB\t3\n"));
  EXPECT_EQ(rows(QStringLiteral("select NAME from CREDITCARD order by ID")),
            (QStringList{"Visa", "written meanwhile"}));
}

TEST_F(CliSharedWalletTest, TwoImportsAtOnceBothLand) {
  const QString accounts = exportKind("web");
  const QString cards = exportKind("card");
  exec(QStringLiteral("delete from WEB; delete from CARDSUBSCRIPTION; delete from CREDITCARD"));
  RunningCli first(dataDir(), {QStringLiteral("import-xml"), accounts});
  RunningCli second(dataDir(), {QStringLiteral("import-xml"), cards});
  for (RunningCli* import : {&first, &second}) {
    ASSERT_TRUE(import->ended(60'000));
    EXPECT_EQ(import->status(), 0) << import->err().toStdString();
  }
  EXPECT_EQ(rows(QStringLiteral("select count(*) from WEB")), QStringList{"3"});
  EXPECT_EQ(rows(QStringLiteral("select NAME from CREDITCARD")), QStringList{"Visa"});
  EXPECT_EQ(rows(QStringLiteral("select NAME from CARDSUBSCRIPTION")), QStringList{"Music"});
}

}  // namespace
}  // namespace tresoria::test
